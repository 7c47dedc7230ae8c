// A codec as a DirectX Media Object, with one input and one output stream. All the work is done in ProcessInput,
// because that is the one call whose failure the DMO Wrapper Filter passes on.
#pragma once

#include "standins/codecs/Face.h"

#include <mediaerr.h>
#include <mediaobj.h>

#include <deque>

class CMediaObject : public CComObjectRoot, public IMediaObject {
public:
    explicit CMediaObject(const SIdentity& identity) : m_Clsid(identity.clsid), m_Vendor(identity.vendor) {}

    HRESULT InternalQueryInterface(REFIID riid, void** ppv) { return QueryAmong<IMediaObject>(this, riid, ppv); }

    STDMETHODIMP GetStreamCount(DWORD* pnInputs, DWORD* pnOutputs) override;
    STDMETHODIMP GetInputStreamInfo(DWORD nStream, DWORD* pnFlags) override;
    STDMETHODIMP GetOutputStreamInfo(DWORD nStream, DWORD* pnFlags) override;
    STDMETHODIMP GetInputType(DWORD nStream, DWORD nType, DMO_MEDIA_TYPE* pType) override;
    STDMETHODIMP GetOutputType(DWORD nStream, DWORD nType, DMO_MEDIA_TYPE* pType) override;
    STDMETHODIMP SetInputType(DWORD nStream, const DMO_MEDIA_TYPE* pType, DWORD nFlags) override;
    STDMETHODIMP SetOutputType(DWORD nStream, const DMO_MEDIA_TYPE* pType, DWORD nFlags) override;
    STDMETHODIMP GetInputCurrentType(DWORD nStream, DMO_MEDIA_TYPE* pType) override;
    STDMETHODIMP GetOutputCurrentType(DWORD nStream, DMO_MEDIA_TYPE* pType) override;
    STDMETHODIMP GetInputSizeInfo(DWORD nStream, DWORD* pnSize, DWORD* pnLookahead, DWORD* pnAlignment) override;
    STDMETHODIMP GetOutputSizeInfo(DWORD nStream, DWORD* pnSize, DWORD* pnAlignment) override;
    STDMETHODIMP GetInputMaxLatency(DWORD, REFERENCE_TIME*) override { return E_NOTIMPL; }
    STDMETHODIMP SetInputMaxLatency(DWORD, REFERENCE_TIME) override { return E_NOTIMPL; }
    STDMETHODIMP Flush() override;
    STDMETHODIMP Discontinuity(DWORD nStream) override;
    STDMETHODIMP AllocateStreamingResources() override { return S_OK; }
    STDMETHODIMP FreeStreamingResources() override { return Flush(); }
    STDMETHODIMP GetInputStatus(DWORD nStream, DWORD* pnFlags) override;
    STDMETHODIMP ProcessInput(DWORD nStream, IMediaBuffer* pBuffer, DWORD nFlags, REFERENCE_TIME nTime,
                              REFERENCE_TIME nLength) override;
    STDMETHODIMP ProcessOutput(DWORD nFlags, DWORD nBuffers, DMO_OUTPUT_DATA_BUFFER* pBuffers,
                               DWORD* pnStatus) override;
    STDMETHODIMP Lock(LONG bLock) override;

protected:
    virtual const CCodec& GetCodec() const = 0;

    // Runs the body of a COM method under the object's lock.
    template <class Body>
    HRESULT Locked(Body&& body) noexcept
    {
        const std::scoped_lock lock(GetRootLock());
        return ComCall(body);
    }

private:
    using Format = std::optional<SStreamFormat>;

    template <class Body>
    HRESULT OnStream(DWORD nStream, Body&& body) noexcept
    {
        return nStream == 0 ? Locked(body) : static_cast<HRESULT>(DMO_E_INVALIDSTREAMINDEX);
    }

    template <class Accept>
    HRESULT SetType(Format& format, const DMO_MEDIA_TYPE* pType, DWORD nFlags, Accept&& accept);
    void HandOutType(const SStreamFormat& format, DMO_MEDIA_TYPE& type) const;
    void Reset() noexcept;

    const CLSID m_Clsid;
    const EVendor m_Vendor;
    Format m_Input;
    Format m_Output;
    std::unique_ptr<CCodecRun> m_pRun; // from the first input to the next discontinuity
    std::deque<CPacket> m_Ready;
    CPacketPool m_Decoded; // for decoded input, which the codec may keep beyond the call
};
