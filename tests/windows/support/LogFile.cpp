#include "tests/windows/support/LogFile.h"

#include "foundation/KString.h"
#include "tests/windows/support/Files.h"

#include <cstring>

namespace {

std::wstring ReadText(const std::wstring& strPath, size_t nOffset)
{
    const std::string strBytes = ReadFileBytes(strPath).substr(nOffset);
    std::wstring strText(strBytes.size() / sizeof(wchar_t), L'\0');
    std::memcpy(strText.data(), strBytes.data(), strText.size() * sizeof(wchar_t));
    return strText;
}

} // namespace

std::vector<SLogLine> ReadLogFile(const std::wstring& strPath, size_t nOffset)
{
    constexpr size_t kLevelWidth = 10;
    constexpr size_t kNone = std::wstring::npos;
    std::vector<SLogLine> lines;
    if (!PathExists(strPath))
        return lines;

    // An entry begins "time [LEVEL     ] TID:n : "; every other line continues the entry before it.
    for (const std::wstring& strLine : CKStringHelper::TokenizeString(ReadText(strPath, nOffset), L"\r\n")) {
        const size_t nLevelEnd = strLine.find(L"] TID:");
        const size_t nText = strLine.find(L" : ", nLevelEnd);
        if (nText != kNone && nLevelEnd >= kLevelWidth) {
            const std::wstring strLevel = strLine.substr(nLevelEnd - kLevelWidth, kLevelWidth);
            lines.push_back({strLevel.substr(0, strLevel.find(L' ')), strLine.substr(nText + 3)});
        } else if (!lines.empty()) {
            lines.back().strText += L"\n" + strLine;
        }
    }
    return lines;
}
