// A host that runs one job through the public COM interfaces, and shows its progress or why it failed.
//
//     transcode INPUT OUTPUT FORMAT [WIDTHxHEIGHT]

#include "QTranscoder.h"
#include "qtranscoder/QTranscodeConstants.h"

#include <comdef.h>
#include <fcntl.h>
#include <io.h>
#include <msxml.h>
#include <ocidl.h>

#include <cstdio>
#include <string>

namespace {

template <class Interface>
const IID kIid = __uuidof(Interface);

template <class Interface>
using CPtr = _com_ptr_t<_com_IIID<Interface, &kIid<Interface>>>;

_COM_SMARTPTR_TYPEDEF(IXMLDOMDocument, IID_IXMLDOMDocument);
_COM_SMARTPTR_TYPEDEF(IXMLDOMNodeList, IID_IXMLDOMNodeList);
_COM_SMARTPTR_TYPEDEF(IXMLDOMNode, IID_IXMLDOMNode);

void Say(const std::wstring& strLine)
{
    fputws((strLine + L'\n').c_str(), stderr);
    fflush(stderr);
}

std::wstring Take(BSTR strText)
{
    const _bstr_t strOwner(strText, false);
    return strText ? strText : L"";
}

// A failed method of the transcoder leaves its error record, in XML, as the thread's error description.
void Check(HRESULT hr)
{
    if (SUCCEEDED(hr))
        return;
    IErrorInfo* pInfo = nullptr;
    GetErrorInfo(0, &pInfo);
    throw _com_error(hr, pInfo);
}

// Lives on the stack for longer than it is connected, so it counts no references.
class CListener final : public _QEventListener {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        *ppv = riid == IID_IUnknown || riid == IID_IDispatch || riid == DIID__QEventListener ? this : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }

    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS* pArguments, VARIANT*, EXCEPINFO*, UINT*) override
    {
        try {
            Show(pArguments->rgvarg[0].pdispVal);
            return S_OK;
        } catch (const _com_error& error) {
            return error.Error();
        }
    }

private:
    static void Show(const CPtr<IQItem>& pEvent)
    {
        CPtr<IQItemProperties> pProperties;
        Check(pEvent->GetProperties(&pProperties));
        const auto number = [&](const wchar_t* pszName) -> double {
            _variant_t value;
            Check(pProperties->GetValue(_bstr_t(pszName), _bstr_t(TRANSCODE_NS), &value));
            return value;
        };

        const auto nType = static_cast<int>(number(TRANSCODE_EVENT_PROPERTY_TYPE));
        const double fTotal = nType == EQTranscodeEvent_Progress ? number(TRANSCODE_EVENT_PROPERTY_PROGRESSTOTAL) : 0;
        if (nType == EQTranscodeEvent_Started)
            Say(L"Started");
        else if (nType == EQTranscodeEvent_Completed)
            Say(L"Completed");
        else if (fTotal > 0)
            Say(std::to_wstring(static_cast<int>(100 * number(TRANSCODE_EVENT_PROPERTY_PROGRESSDONE) / fTotal)) + L"%");
    }
};

// The value of the member of EQTranscodeOutFormat that has the name, as the type library gives it.
ULONG FindFormat(const std::wstring& strName)
{
    CPtr<ITypeLib> pLibrary;
    Check(LoadRegTypeLib(LIBID_QTranscoderLib, 1, 0, 0x0409, &pLibrary));
    CPtr<ITypeComp> pNames;
    Check(pLibrary->GetTypeComp(&pNames));

    std::wstring strMember = L"EQTranscodeOutFormat_" + strName;
    CPtr<ITypeInfo> pEnumeration;
    DESCKIND eKind = DESCKIND_NONE;
    BINDPTR found{};
    Check(pNames->Bind(strMember.data(), 0, 0, &pEnumeration, &eKind, &found));
    if (eKind != DESCKIND_VARDESC)
        return EQTranscodeOutFormat_Unspecified;
    const ULONG nFormat = found.lpvardesc->lpvarValue->ulVal;
    pEnumeration->ReleaseVarDesc(found.lpvardesc);
    return nFormat;
}

// Prints each entry's description and then its details, leaving out all that only traces the way through the code.
void ShowFailure(const _com_error& error)
{
    wchar_t szCode[16];
    _snwprintf(szCode, std::size(szCode), L"0x%08lX", error.Error());
    Say(std::wstring(L"Failed (") + szCode + L")");

    IXMLDOMDocumentPtr pRecord;
    IXMLDOMNodeListPtr pFields;
    VARIANT_BOOL bLoaded = VARIANT_FALSE;
    if (FAILED(pRecord.CreateInstance(L"MSXML2.DOMDocument.3.0"))
        || pRecord->loadXML(error.Description(), &bLoaded) != S_OK
        || FAILED(pRecord->selectNodes(_bstr_t(L"/error/errorentry[errorcode != '1005']/*"), &pFields)))
        return;
    for (IXMLDOMNodePtr pField; pFields->nextNode(&pField) == S_OK;) {
        BSTR strName = nullptr;
        BSTR strText = nullptr;
        pField->get_nodeName(&strName);
        pField->get_text(&strText);
        const std::wstring strLabel = Take(strName);
        const std::wstring strValue = Take(strText);
        if (strLabel == L"description")
            Say(L"  " + strValue);
        else if (!strLabel.starts_with(L"source"))
            Say((L"    " + strLabel).append(L": ").append(strValue));
    }
}

struct SSize {
    ULONG nWidth = 0;
    ULONG nHeight = 0;
};

bool Transcode(const wchar_t* pszInput, const wchar_t* pszOutput, ULONG nFormat, SSize size)
{
    const CPtr<IQTranscodeItem> pJob(CLSID_QTranscodeItem);
    VARIANT_BOOL bAccepted = VARIANT_FALSE;
    Check(pJob->Init(_bstr_t(pszInput), _bstr_t(pszOutput), nFormat, _variant_t(), &bAccepted));
    // A job has one size, so this also sets a video's, and keeps the frame rate and the bit rate of its format.
    if (size.nWidth != 0)
        Check(pJob->SetImageParams(size.nWidth, size.nHeight, &bAccepted));

    CListener listener;
    const CPtr<IQTranscoder> pTranscoder(CLSID_QTranscoder);
    CPtr<IConnectionPoint> pEvents;
    Check(CPtr<IConnectionPointContainer>(pTranscoder)->FindConnectionPoint(DIID__QEventListener, &pEvents));
    DWORD nCookie = 0;
    Check(pEvents->Advise(&listener, &nCookie));

    LONG nResult = EQTranscodeResult_NotSupported;
    Check(pTranscoder->Init(pJob));
    Check(pTranscoder->Transcode(_variant_t(false), &nResult)); // not at low priority
    Check(pEvents->Unadvise(nCookie));
    if (nResult == EQTranscodeResult_NotSupported)
        Say(L"Not supported: this input cannot be converted to that format");
    return nResult == EQTranscodeResult_Completed;
}

bool ParseSize(const wchar_t* pszText, SSize& size)
{
    wchar_t chRest = 0;
    return !wcschr(pszText, L'-') && swscanf(pszText, L"%5lux%5lu%lc", &size.nWidth, &size.nHeight, &chRest) == 2
           && size.nWidth != 0 && size.nHeight != 0;
}

int Run(int argc, wchar_t* argv[])
{
    SSize size;
    const ULONG nFormat = argc == 4 || (argc == 5 && ParseSize(argv[4], size)) ? FindFormat(argv[3]) : 0;
    if (nFormat == 0) {
        Say(L"usage: transcode INPUT OUTPUT FORMAT [WIDTHxHEIGHT]\n"
            L"FORMAT is a name of EQTranscodeOutFormat, such as JPG, PNG, AAC_128 or MPEG4_QVGA_15_384_AVC");
        return 2;
    }
    return Transcode(argv[1], argv[2], nFormat, size) ? 0 : 1;
}

} // namespace

int wmain(int argc, wchar_t* argv[])
{
    _setmode(_fileno(stderr), _O_U8TEXT);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    int nExitCode = 1;
    try {
        nExitCode = Run(argc, argv);
    } catch (const _com_error& error) {
        ShowFailure(error);
    }
    CoUninitialize();
    return nExitCode;
}
