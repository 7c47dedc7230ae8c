// Which lines each log sink takes, and where the file is. The user sets this in the registry.
#pragma once

#include <cstdint>
#include <string>

// A sink set to a level takes the lines of that level and below.
enum EKLogLevel : int {
    EKLogLevel_None = 0,
    EKLogLevel_Error = 1,
    EKLogLevel_Warning = 2,
    EKLogLevel_Info = 3,
    EKLogLevel_Debug = 4,
    EKLogLevel_StackTrace = 5,
};

// The source's name until the product has given its own.
inline constexpr const wchar_t* kDefaultLogSource = L"Kelvra software";

struct CKLogConfig {
    // Both texts must outlive the record and its copies.
    explicit CKLogConfig(const wchar_t* pszSource = kDefaultLogSource, const wchar_t* pszSourceVersion = L"")
        : pszSourceName(pszSource), pszVersion(pszSourceVersion)
    {
    }

    void SetDefaults() { *this = CKLogConfig(pszSourceName, pszVersion); }
    // Reads the source's key whole, or else sets the defaults.
    void ReadConfig() noexcept;

    const wchar_t* pszSourceName;
    const wchar_t* pszVersion;
    int nEventLevel = EKLogLevel_Warning;
    int nFileLevel = EKLogLevel_None;
    std::wstring strFile; // empty for no log file
    uint32_t nMaxFileSize = 0x100000;
};
