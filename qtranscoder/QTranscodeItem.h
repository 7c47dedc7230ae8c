// The job item: the description of one transcoding job. Any thread may call it.
#pragma once

#include "QTranscoder.h"
#include "foundation/KCOMClassFactory.h"
#include "foundation/KFrame.h"
#include "foundation/KLock.h"
#include "platform/Dispatch.h"
#include "qtranscoder/QWorkTarget.h"

#include <functional>
#include <vector>

class CQTranscodeItem : public CComObjectRoot,
                        public CComCoClass<CQTranscodeItem, &CLSID_QTranscodeItem>,
                        public ISupportErrorInfoImpl<&IID_IQTranscodeItem>,
                        public IDispatchImpl<IQTranscodeItem, &IID_IQTranscodeItem, &LIBID_QTranscoderLib, 1, 0>,
                        public IQTranscodeItemInt {
public:
    // IQTranscodeItem; the three setters are those of IQTranscodeItemInt too.
    STDMETHODIMP Init(BSTR strInFile, BSTR strOutFile, ULONG nFormat, VARIANT varQCProductCode,
                      VARIANT_BOOL* pRetval) override;
    STDMETHODIMP SetVideoParams(ULONG nWidth, ULONG nHeight, double fFramerate, ULONG nBitrate,
                                VARIANT_BOOL* pRetval) override;
    STDMETHODIMP SetAudioParams(ULONG nBitrate, VARIANT nStreams, VARIANT_BOOL* pRetval) override;
    STDMETHODIMP SetImageParams(ULONG nWidth, ULONG nHeight, VARIANT_BOOL* pRetval) override;

    // IQTranscodeItemInt
    STDMETHODIMP get_InFile(BSTR* pRetval) override;
    STDMETHODIMP put_InFile(BSTR strValue) override;
    STDMETHODIMP get_OutFile(BSTR* pRetval) override;
    STDMETHODIMP put_OutFile(BSTR strValue) override;
    STDMETHODIMP get_Format(ULONG* pRetval) override;
    STDMETHODIMP put_Format(ULONG nValue) override;
    STDMETHODIMP get_QCProductCode(BSTR* pRetval) override;
    STDMETHODIMP put_QCProductCode(BSTR strValue) override;
    STDMETHODIMP IsInited(VARIANT_BOOL* pRetval) override;
    STDMETHODIMP Copy(IQTranscodeItem* piVal) override;
    STDMETHODIMP GetWorkTarget(BSTR* pRetval) override;
    STDMETHODIMP GetVideoParams(ULONG* nWidth, ULONG* nHeight, double* fFramerate, ULONG* nBitrate) override;
    STDMETHODIMP GetAudioParams(ULONG* nBitrate, ULONG* nStreams) override;
    STDMETHODIMP GetImageParams(ULONG* nWidth, ULONG* nHeight) override;
    STDMETHODIMP IsAVC(VARIANT_BOOL* pRetval) override;
    STDMETHODIMP AudioStreams(ULONG* pRetval) override;
    STDMETHODIMP SaveXML(BSTR* pRetval) override;
    STDMETHODIMP LoadXML(BSTR strXML, VARIANT_BOOL* pbRetVal) override;
    STDMETHODIMP GetOutType(ULONG* nType) override;

protected:
    HRESULT FinalConstruct();
    void FinalRelease();
    HRESULT InternalQueryInterface(REFIID riid, void** ppv);

private:
    static constexpr CKSource kSource{L".\\QTranscodeItem", L"CQTranscodeItem"};

    using CChanges = std::vector<std::function<void()>>;

    static const wchar_t* GetInvalidStringFormatText() { return L"Invalid string format."; }

    // A method's body at the COM boundary. Both interfaces report their errors as IQTranscodeItem.
    template <class Body>
    static HRESULT UnlockedMethod(const wchar_t* pszName, Body&& body, SKLine line = {})
    {
        return kSource.Frame(pszName).ComMethod(GetObjectCLSID(), IID_IQTranscodeItem, body, line);
    }

    template <class Body>
    HRESULT Method(const wchar_t* pszName, Body&& body, SKLine line = {})
    {
        const CKLockHolder holder(&m_ItemLock);
        return UnlockedMethod(pszName, body, line);
    }

    void ReadSource(const CComPtr<IQTranscodeItemInt>& pSource, CChanges& changes);

    // Calls visit(name, member) for each attribute of the XML form, in order.
    template <class Visit>
    void ForEachAttribute(Visit&& visit);

    CKCOMLock m_ItemLock;
    CKCOMClassFactory m_ClassFactory;
    CComPtr<IUnknown> m_pUnkMarshaler;
    _bstr_t m_strInFile;
    _bstr_t m_strOutFile;
    ULONG m_nFormat = EQTranscodeOutFormat_Unspecified;
    _bstr_t m_strQCProductCode;
    ULONG m_nWidth = 0; // video and image jobs share the size
    ULONG m_nHeight = 0;
    double m_fFramerate = 0;
    ULONG m_nBitrate = 0; // video and audio jobs share the bit rate
    ULONG m_nAudioStreams = 1;
    CQWorkTarget m_strWorkTarget; // emptied whenever a path may change
};
