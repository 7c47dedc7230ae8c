#include "foundation/KException.h"

#include "foundation/KXmlNode.h"
#include "platform/Handle.h"
#include "platform/WideString.h"

#include <algorithm>
#include <array>
#include <cwctype>

namespace {

constexpr const wchar_t* kRoot = L"error";
constexpr const wchar_t* kEntry = L"errorentry";
constexpr const wchar_t* kDescription = L"description";
constexpr const wchar_t* kErrorCode = L"errorcode";
constexpr const wchar_t* kSourceFile = L"sourcefile";
constexpr const wchar_t* kSourceLine = L"sourceline";
constexpr const wchar_t* kSourceFunction = L"sourcefunction";

std::vector<CKXmlNode*> NewestFirst(const CKXmlNode& root)
{
    std::vector<CKXmlNode*> entries = root.GetChildren(kEntry);
    std::reverse(entries.begin(), entries.end());
    return entries;
}

std::wstring ValueOf(const CKXmlNode& entry, const wchar_t* pszName, const wchar_t* pszMissing)
{
    const std::vector<CKXmlNode*> children = entry.GetChildren(pszName);
    return children.empty() ? pszMissing : children.front()->GetValue();
}

// A trace entry has no text.
std::wstring DescribeEntry(const CKXmlNode& entry, bool bWithCode)
{
    std::wstring strText;
    for (const CKXmlNode* pChild : entry.GetChildren()) {
        const std::wstring& strName = pChild->GetName();
        const bool bCode = strName == kErrorCode;
        const bool bSource = strName == kSourceFile || strName == kSourceLine || strName == kSourceFunction;
        if (bCode && pChild->GetValue() == std::to_wstring(EKError_StackTrace))
            return {};
        if (strName == kDescription)
            strText += pChild->GetValue() + L"\n";
        else if (bCode ? bWithCode : !bSource)
            strText += L"\t" + strName + L":\t" + pChild->GetValue() + L"\n";
    }
    return strText;
}

std::wstring DoublePercentSigns(const std::wstring& strText)
{
    std::wstring strDoubled;
    for (const wchar_t ch : strText)
        strDoubled.append(ch == L'%' ? 2 : 1, ch);
    return strDoubled;
}

std::wstring DescribeComError(const _com_error& error)
{
    std::wstring strText = ToString(error.Description());
    if (strText.empty())
        strText = ToString(error.ErrorMessage());
    return strText.empty() ? CKException::FormatErrorMessage(error.Error()) : strText;
}

// Empty when the message table has no such text.
std::wstring LookUpMessage(DWORD nTable, HMODULE hModule, HRESULT nError, LANGID nLanguage)
{
    wchar_t* pszText = nullptr;
    FormatMessageW(nTable | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS, hModule, nError, nLanguage,
                   reinterpret_cast<wchar_t*>(&pszText), 0, nullptr);
    return ToString(COwned<wchar_t*, LocalFree>(pszText).get());
}

} // namespace

CKException::CKException(const std::wstring& strDescription, int nCode, const std::wstring& strFile, int nLine,
                         const std::wstring& strFunction)
    : m_pRoot(std::make_unique<CKXmlNode>(kRoot, L""))
{
    AddTrace(strDescription, nCode, strFile, nLine, strFunction);
}

CKException::CKException(const _com_error& error) : m_pRoot(std::make_unique<CKXmlNode>(kRoot, L""))
{
    if (error.Error() == E_KLIB_EXCEPTION) {
        FromXML(::ToString(error.Description()));
        return;
    }
    AddEntry(DescribeComError(error), error.Error());
    if (const std::wstring strSource = ::ToString(error.Source()); !strSource.empty())
        AddParameter(kSourceFile, strSource);
}

CKException::CKException(const CKException& other) : m_pRoot(std::make_unique<CKXmlNode>(kRoot, L""))
{
    Append(other);
}

CKException::~CKException() = default;

void CKException::AddEntry(const std::wstring& strDescription, int nCode)
{
    CKXmlNode* pEntry = m_pRoot->AppendChild(kEntry);
    pEntry->AppendChild(kDescription, strDescription);
    pEntry->AppendChild(kErrorCode, std::to_wstring(nCode));
}

void CKException::AddTrace(const std::wstring& strDescription, int nCode, const std::wstring& strFile, int nLine,
                           const std::wstring& strFunction)
{
    AddEntry(strDescription, nCode);
    CKXmlNode* pEntry = GetLastErrorEntry(false);
    pEntry->AppendChild(kSourceFile, strFile);
    pEntry->AppendChild(kSourceLine, std::to_wstring(nLine));
    pEntry->AppendChild(kSourceFunction, strFunction);
}

void CKException::AddParameter(const std::wstring& strName, const std::wstring& strValue)
{
    std::wstring strElement = strName;
    std::erase_if(strElement, [](wchar_t ch) { return ch == L' ' || ch == L'<' || ch == L'&'; });
    if (CKXmlNode* pEntry = GetLastErrorEntry(true))
        pEntry->AppendChild(strElement, strValue);
}

void CKException::AddParameter(const std::wstring& strName, int nValue, bool bHex)
{
    AddParameter(strName, Format(bHex ? L"0x%X" : L"%d", nValue));
}

CKException CKException::With(const std::wstring& strName, const std::wstring& strValue) const
{
    CKException extended(*this);
    extended.AddParameter(strName, strValue);
    return extended;
}

void CKException::Append(const CKException& other)
{
    for (const CKXmlNode* pEntry : other.m_pRoot->GetChildren(kEntry))
        m_pRoot->AppendChildNode(*pEntry);
}

void CKException::FromXML(const std::wstring& strXML)
{
    // A damaged record is still worth what could be read of it.
    CKXmlParseInfo info;
    m_pRoot->Load(strXML.c_str(), info);
}

CKXmlNode* CKException::GetLastErrorEntry(bool bSkipTrace) const
{
    for (CKXmlNode* pEntry : NewestFirst(*m_pRoot)) {
        const bool bSkipped = bSkipTrace && GetErrorCode(pEntry) == EKError_StackTrace;
        if (!bSkipped && !pEntry->GetChildren(kErrorCode).empty())
            return pEntry;
    }
    return nullptr;
}

int CKException::GetErrorCode(const CKXmlNode* pEntry)
{
    return pEntry ? _wtoi(ValueOf(*pEntry, kErrorCode, L"0").c_str()) : 0;
}

HRESULT CKException::GetHResult() const
{
    const CKXmlNode* pEntry = GetLastErrorEntry(true);
    if (!pEntry)
        return S_OK;
    const HRESULT hr = GetErrorCode(pEntry);
    return FAILED(hr) ? hr : E_FAIL;
}

std::wstring CKException::ToString(int nFlags) const
{
    std::wstring strText;
    for (const CKXmlNode* pEntry : NewestFirst(*m_pRoot)) {
        strText += DescribeEntry(*pEntry, (nFlags & EKDescribe_ErrorCodes) != 0);
        if (!strText.empty() && !(nFlags & EKDescribe_AllEntries))
            break;
    }
    if (nFlags & EKDescribe_StackTrace)
        strText += L"\n" + GetStackTrace();
    return DoublePercentSigns(strText);
}

std::wstring CKException::GetStackTrace() const
{
    std::wstring strText = L"Stack trace:";
    std::array<std::wstring, 3> previous;
    for (const CKXmlNode* pEntry : NewestFirst(*m_pRoot)) {
        const std::array<std::wstring, 3> place{ValueOf(*pEntry, kSourceFile, L"Unknown file"),
                                                ValueOf(*pEntry, kSourceLine, L"Unknown line"),
                                                ValueOf(*pEntry, kSourceFunction, L"Unknown function")};
        if (place != previous)
            strText += Format(L"\n\t%s(%s) : %s", place[0].c_str(), place[1].c_str(), place[2].c_str());
        previous = place;
    }
    return strText + L"\n";
}

std::wstring CKException::GetDescription() const
{
    return ToString(EKDescribe_AllEntries | EKDescribe_StackTrace | EKDescribe_ErrorCodes);
}

std::wstring CKException::ToXML() const
{
    return m_pRoot->GetXML();
}

std::wstring CKException::FormatErrorMessage(HRESULT nError, LANGID nLanguage)
{
    std::wstring strText;
    if (nLanguage != 0)
        strText = LookUpMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, nError, nLanguage);
    if (strText.empty())
        strText = LookUpMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, nError, LANG_USER_DEFAULT);
    if (HMODULE hWinHttp = strText.empty() ? GetModuleHandleW(L"winhttp.dll") : nullptr)
        strText = LookUpMessage(FORMAT_MESSAGE_FROM_HMODULE, hWinHttp, nError, LANG_USER_DEFAULT);
    if (strText.empty())
        return Format(L"Unable to format error message from error number %d", nError);

    while (!strText.empty() && std::iswspace(strText.back()))
        strText.pop_back();
    return strText;
}
