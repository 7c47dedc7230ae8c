#include "tests/windows/support/ErrorRecord.h"

#include "foundation/KXmlNode.h"
#include "platform/ComPtr.h"
#include "platform/WideString.h"

#include <gtest/gtest.h>

namespace {

SErrorEntry ParseEntry(const CKXmlNode& node)
{
    SErrorEntry entry;
    for (const CKXmlNode* pChild : node.GetChildren())
        entry.parameters.emplace(pChild->GetName(), pChild->GetValue());
    const auto take = [&](const wchar_t* pszName) {
        const auto field = entry.parameters.extract(pszName);
        return field ? field.mapped() : std::wstring();
    };
    entry.nCode = _wtoi(take(L"errorcode").c_str());
    entry.strDescription = take(L"description");
    entry.strFile = take(L"sourcefile");
    entry.strFunction = take(L"sourcefunction");
    take(L"sourceline");
    return entry;
}

} // namespace

SErrorEntry SErrorRecord::First() const
{
    return entries.empty() ? SErrorEntry() : entries.front();
}

SErrorEntry SErrorRecord::Find(int nCode) const
{
    for (const SErrorEntry& entry : entries) {
        if (entry.nCode == nCode)
            return entry;
    }
    return {};
}

std::vector<int> SErrorRecord::Codes() const
{
    std::vector<int> codes;
    codes.reserve(entries.size());
    for (const SErrorEntry& entry : entries)
        codes.push_back(entry.nCode);
    return codes;
}

std::vector<std::wstring> SErrorRecord::Functions() const
{
    std::vector<std::wstring> functions;
    functions.reserve(entries.size());
    for (const SErrorEntry& entry : entries)
        functions.push_back(entry.strFunction);
    return functions;
}

std::wstring SErrorRecord::Parameter(const std::wstring& strName) const
{
    for (const SErrorEntry& entry : entries) {
        if (entry.parameters.contains(strName))
            return entry.parameters.at(strName);
    }
    return L"<missing>";
}

SErrorRecord ParseRecord(const std::wstring& strXML)
{
    CKXmlNode root;
    CKXmlParseInfo info;
    root.Load(strXML.c_str(), info);
    EXPECT_FALSE(info.bErrorSet) << info.strErrorText << " in " << strXML;

    SErrorRecord record;
    for (const CKXmlNode* pEntry : root.GetChildren(L"errorentry"))
        record.entries.push_back(ParseEntry(*pEntry));
    return record;
}

SErrorRecord RecordOf(const CKException& exception)
{
    return ParseRecord(exception.ToXML());
}

SErrorRecord RecordRaisedBy(const std::function<void()>& body)
{
    try {
        body();
        return {};
    } catch (const CKException& exception) {
        return RecordOf(exception);
    }
}

SErrorRecord RecordOfCall(HRESULT hr)
{
    CComPtr<IErrorInfo> pInfo;
    GetErrorInfo(0, pInfo.Put());
    EXPECT_EQ(hr, E_KLIB_EXCEPTION);
    if (hr != E_KLIB_EXCEPTION || !pInfo)
        return {};
    return ParseRecord(ToString(pInfo.Read(&IErrorInfo::GetDescription)));
}

std::ostream& operator<<(std::ostream& out, const SErrorEntry& entry)
{
    std::wstring strText = Format(L"%d (0x%X) \"%s\" in %s of %s", entry.nCode, entry.nCode,
                                  entry.strDescription.c_str(), entry.strFunction.c_str(), entry.strFile.c_str());
    for (const auto& [strName, strValue] : entry.parameters)
        strText += Format(L", %s=%s", strName.c_str(), strValue.c_str());
    return out << ToMultiByte(strText, CP_UTF8);
}

std::ostream& operator<<(std::ostream& out, const SErrorRecord& record)
{
    for (const SErrorEntry& entry : record.entries)
        out << "\n  " << entry;
    return out;
}
