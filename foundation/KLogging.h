// The logger: the one entry through which the system writes its diagnostics.
#pragma once

#include "foundation/KEventLog.h"
#include "foundation/KFileLog.h"

#include <atomic>

struct CKLogLevel {
    int nLevel;
    bool bForce; // sends the line to the event log whatever level that is set to
};

inline constexpr CKLogLevel kLogWarning{EKLogLevel_Warning, false};
inline constexpr CKLogLevel kLogDebug{EKLogLevel_Debug, false};

// The name and version under which the module logs. Its one instance sets them to the product's at load.
struct CKLogSource {
    CKLogSource();

    static inline const wchar_t* s_pszName = kDefaultLogSource;
    static inline const wchar_t* s_pszVersion = L"";
};

class CKLogging {
public:
    // The format follows the rules of Format. A debug line that no sink would take costs a few comparisons.
    static void Log(const CKLogLevel& level, const wchar_t* pszFormat, ...);
    static bool IsDebuggingLevel();

    // Reads the configuration and starts the sinks. The first line or question does it, and it is never done again.
    void Init() noexcept;
    void LogInternal(int nLevel, const std::wstring& strText, bool bForce) noexcept;
    bool IsDebuggingLevelInternal() noexcept;

private:
    bool IsReady() noexcept;

    CKLogConfig m_Config;
    CKEventLog m_EventLog;
    CKFileLog m_FileLog;
    std::atomic<bool> m_bInitialized{false};
    CKMutexLock m_InitLock;
};
