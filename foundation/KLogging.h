// The logger: the one entry through which the system writes its diagnostics.
#pragma once

struct CKLogLevel {
    int nLevel;
    bool bForce;
};

inline constexpr CKLogLevel kLogWarning{2, false};
inline constexpr CKLogLevel kLogDebug{4, false};

class CKLogging {
public:
    static void Log(const CKLogLevel& level, const wchar_t* pszFormat, ...);
    static bool IsDebuggingLevel();
};
