#include "tests/windows/fileinfo/Description.h"

#include "platform/WideString.h"
#include "qtranscoder/QTranscodeConstants.h"

#include <gtest/gtest.h>

std::wstring Summarise(const CComPtr<IQItem>& pItem)
{
    if (!pItem)
        return L"no item";
    std::wstring strSummary = ToString(pItem.Read(&IQItem::GetItemClass));
    for (auto& [strName, strNamespace, value] : ReadProperties(pItem)) {
        const bool bOwn = strName == L"Codec" || strName.ends_with(L"StreamCount");
        EXPECT_EQ(strNamespace, bOwn ? std::wstring(TRANSCODE_NS) : METADATA_NS) << strName;
        if (strName == L"URI" || strName == L"Size")
            continue;
        strSummary += strName == L"ItemType" ? L" " : L" " + strName + L"=";
        strSummary += value.vt == VT_BSTR ? ToString(value.bstrVal) : Format(L"%.10g", static_cast<double>(value));
    }
    return strSummary;
}
