#include "foundation/KLogConfig.h"

#include "foundation/KFileUtilities.h"
#include "foundation/KFrame.h"
#include "foundation/KLogBase.h"
#include "foundation/KRegistry.h"
#include "platform/SystemText.h"

namespace {

constexpr const wchar_t* kLoggingKey = LR"(HKEY_CURRENT_USER\Software\Kelvra\Logging)";

// A relative path is fixed here, so that the log does not follow the host's current directory about.
std::wstring ResolveLogPath(const std::wstring& strValue)
{
    std::wstring strPath = CKFileUtilities::ExpandPath(strValue);
    if (strPath.empty() || !CKFileUtilities::IsRelativePath(strPath))
        return strPath;
    return QuerySystemText(
        [&](wchar_t* pszOut, DWORD nRoom) { return GetFullPathNameW(strPath.c_str(), nRoom, pszOut, nullptr); });
}

} // namespace

void CKLogConfig::ReadConfig() noexcept
{
    const auto read = [&] {
        const std::wstring strKey = CKFileUtilities::ConcatPathname(kLoggingKey, pszSourceName);
        const auto number = [&](const wchar_t* pszName, DWORD nDefault) {
            return CKRegistry::GetDWORDValue(strKey, pszName, nDefault, false, false);
        };
        nEventLevel = static_cast<int>(number(L"EventLogLevel", nEventLevel));
        nFileLevel = static_cast<int>(number(L"FileLogLevel", nFileLevel));
        strFile = ResolveLogPath(CKRegistry::GetStringValue(strKey, L"File", L"", false));
        nMaxFileSize = number(L"FileMaxSize", nMaxFileSize);
    };
    LoggingStep(L"CKLogConfig::ReadConfig", [&] {
        SetDefaults();
        if (!CKFrame(L".\\KLogConfig", L"CKLogConfig", L"ReadConfig").Try(read))
            SetDefaults();
    });
}
