// The job item's XML form: one element with an attribute for each value.

#include "foundation/KCOMUtilities.h"
#include "platform/Guid.h"
#include "platform/WideString.h"
#include "qtranscoder/QTranscodeItem.h"

#include <msxml2.h>

#include <charconv>
#include <cmath>

// MinGW-w64 declares these interfaces without their ids.
__CRT_UUID_DECL(IXMLDOMElement, 0x2933BF86, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60)
__CRT_UUID_DECL(IXMLDOMDocument2, 0x2933BF95, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60)

namespace {

constexpr CLSID kFreeThreadedDocument30 = "F5078F33-C551-11D3-89B9-0000F81FE221"_guid;
constexpr wchar_t kElement[] = L"item";

CComPtr<IXMLDOMDocument2> CreateDocument()
{
    auto pDocument = CKCOMUtils::CreateObject(kFreeThreadedDocument30, L"MSXML2::FreeThreadedDOMDocument30", CLSCTX_ALL)
                         .As<IXMLDOMDocument2>();
    pDocument.Check(pDocument->setProperty(_bstr_t(L"SelectionLanguage"), _variant_t(L"XPath")));
    return pDocument;
}

// A document type could make the parser open files or addresses, or expand entities without bound. The form has
// none, and not every version of the parser can be told to refuse one.
bool Load(const CComPtr<IXMLDOMDocument2>& pDocument, BSTR strXML)
{
    if (std::wstring_view(strXML, SysStringLen(strXML)).find(L"<!DOCTYPE") != std::wstring_view::npos)
        return false;
    pDocument.Check(pDocument->put_resolveExternals(VARIANT_FALSE));
    VARIANT_BOOL bLoaded = VARIANT_FALSE;
    pDocument.Check(pDocument->loadXML(strXML, &bLoaded));
    return bLoaded == VARIANT_TRUE;
}

_variant_t ToAttribute(const _bstr_t& strValue)
{
    return strValue;
}

_variant_t ToAttribute(ULONG nValue)
{
    return nValue;
}

// Left to the DOM, the number would lose digits and follow the user's locale.
_variant_t ToAttribute(double fValue)
{
    char szText[32];
    const char* pEnd = std::to_chars(std::begin(szText), std::end(szText), fValue).ptr;
    return std::wstring(std::cbegin(szText), pEnd).c_str();
}

void FromAttribute(const wchar_t* pszText, _bstr_t& strValue)
{
    strValue = pszText;
}

void FromAttribute(const wchar_t* pszText, ULONG& nValue)
{
    nValue = wcstoul(pszText, nullptr, 10);
}

// As wcstod reads in the "C" locale, whichever locale the host has set.
void FromAttribute(const wchar_t* pszText, double& fValue)
{
    pszText += wcsspn(pszText, L" \t\r\n");
    // from_chars takes no plus sign, and a second sign ends the number before it has begun.
    const bool bPlus = pszText[0] == L'+' && pszText[1] != L'-';
    const std::string strText = ToMultiByte(pszText + (bPlus ? 1 : 0), CP_UTF8);
    fValue = 0;
    const auto [pEnd, eError] = std::from_chars(strText.data(), strText.data() + strText.size(), fValue);
    const bool bTiny = std::string_view(strText.data(), pEnd).find('-', 1) != std::string_view::npos;
    if (eError == std::errc::result_out_of_range && !bTiny)
        fValue = strText.starts_with('-') ? -HUGE_VAL : HUGE_VAL;
}

} // namespace

template <class Visit>
void CQTranscodeItem::ForEachAttribute(Visit&& visit)
{
    visit(L"infile", m_strInFile);
    visit(L"outfile", m_strOutFile);
    visit(L"format", m_nFormat);
    visit(L"productcode", m_strQCProductCode);
    visit(L"width", m_nWidth);
    visit(L"height", m_nHeight);
    visit(L"framerate", m_fFramerate);
    visit(L"bitrate", m_nBitrate);
    visit(L"audiostreams", m_nAudioStreams);
}

STDMETHODIMP CQTranscodeItem::SaveXML(BSTR* pRetval)
{
    return Method(L"SaveXML", [&] {
        BSTR& strResult = Out(pRetval);
        const auto pDocument = CreateDocument();
        CComPtr<IXMLDOMElement> pElement;
        pDocument.Check(pDocument->createElement(_bstr_t(kElement), pElement.Put()));
        ForEachAttribute([&](const _bstr_t& strName, const auto& member) {
            pElement.Check(pElement->setAttribute(strName, ToAttribute(member)));
        });
        pDocument.Check(pDocument->appendChild(pElement, CComPtr<IXMLDOMNode>().Put()));
        strResult = pDocument.Read(&IXMLDOMDocument2::get_xml).copy();
    });
}

STDMETHODIMP CQTranscodeItem::LoadXML(BSTR strXML, VARIANT_BOOL* pbRetVal)
{
    return Method(L"LoadXML", [&](const CKFrame& frame) {
        m_strWorkTarget = {};
        Out(pbRetVal) = VARIANT_FALSE;

        const auto pDocument = CreateDocument();
        if (!Load(pDocument, strXML))
            throw frame.Error(GetInvalidStringFormatText(), EKError_InvalidStringFormat);

        CComPtr<IXMLDOMNode> pNode;
        pDocument.Check(pDocument->selectSingleNode(_bstr_t(Format(L"/%s", kElement).c_str()), pNode.Put()));
        const auto pElement = pNode.As<IXMLDOMElement>();
        ForEachAttribute([&](const _bstr_t& strName, auto& member) {
            _variant_t value;
            pElement.Check(pElement->getAttribute(strName, &value));
            if (value.vt == VT_BSTR)
                FromAttribute(ToString(value.bstrVal).c_str(), member);
        });
        *pbRetVal = VARIANT_TRUE;
    });
}
