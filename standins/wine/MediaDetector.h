// The Media Detector, as far as it lists streams. Wine's own looks for a splitter even behind a source that has
// already split the file, and takes a decoder for one: it then reports the first stream alone, and as decoded.
#pragma once

#include "platform/ComObject.h"
#include "platform/DirectShow.h"

#include <qedit.h>

class CMediaDetector : public CComObjectRoot, public IMediaDet {
public:
    HRESULT InternalQueryInterface(REFIID riid, void** ppv) { return QueryAmong<IMediaDet>(this, riid, ppv); }

    STDMETHODIMP put_Filter(IUnknown* pSource) override;
    STDMETHODIMP put_Filename(BSTR strPath) override;
    STDMETHODIMP get_OutputStreams(LONG* pnStreams) override;
    STDMETHODIMP put_CurrentStream(LONG nStream) override;
    STDMETHODIMP get_StreamMediaType(AM_MEDIA_TYPE* pType) override;
    STDMETHODIMP get_StreamLength(double* pfSeconds) override;
    STDMETHODIMP get_FrameRate(double* pfFramerate) override;

    STDMETHODIMP get_Filter(IUnknown**) override { return E_NOTIMPL; }
    STDMETHODIMP get_Filename(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP get_CurrentStream(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP get_StreamType(GUID*) override { return E_NOTIMPL; }
    STDMETHODIMP get_StreamTypeB(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP GetBitmapBits(double, LONG*, char*, LONG, LONG) override { return E_NOTIMPL; }
    STDMETHODIMP WriteBitmapBits(double, LONG, LONG, BSTR) override { return E_NOTIMPL; }
    STDMETHODIMP GetSampleGrabber(ISampleGrabber**) override { return E_NOTIMPL; }
    STDMETHODIMP EnterBitmapGrabMode(double) override { return E_NOTIMPL; }

private:
    struct SStream {
        CComPtr<IPin> pPin;
        CMediaType type; // the first that the pin offers
    };

    static std::vector<SStream> StreamsOf(const CComPtr<IBaseFilter>& pFilter);
    void StartGraph();
    void FindStreams(const CComPtr<IBaseFilter>& pSource);
    CComPtr<IBaseFilter> ConnectSplitter(const SStream& bytes) const;
    const SStream& GetCurrent() const;

    CComPtr<IGraphBuilder> m_pGraph;
    std::vector<SStream> m_Streams;
    size_t m_nCurrent = 0;
};
