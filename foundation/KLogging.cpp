#include "foundation/KLogging.h"

#include "platform/WideString.h"

namespace {

// Made before every other static object of the module and destroyed after them, so that those may log.
[[gnu::init_priority(101)]] const CKLogSource g_Source;
[[gnu::init_priority(101)]] CKLogging g_Logger;

} // namespace

CKLogSource::CKLogSource()
{
    s_pszName = L"Kelvra Q Platform";
    s_pszVersion = L"2.5.194";
}

void CKLogging::Log(const CKLogLevel& level, const wchar_t* pszFormat, ...)
{
    if (level.nLevel >= EKLogLevel_Debug && !IsDebuggingLevel())
        return;

    va_list args;
    va_start(args, pszFormat);
    const std::wstring strText = FormatV(pszFormat, args);
    va_end(args);
    g_Logger.LogInternal(level.nLevel, strText, level.bForce);
}

bool CKLogging::IsDebuggingLevel()
{
    return g_Logger.IsDebuggingLevelInternal();
}

void CKLogging::Init() noexcept
{
    LoggingStep(L"CKLogging::Init", [&] {
        const CKLockHolder holder(&m_InitLock);
        if (m_bInitialized)
            return;
        m_Config = CKLogConfig(CKLogSource::s_pszName, CKLogSource::s_pszVersion);
        m_Config.ReadConfig();
        m_EventLog.SetConfig(m_Config);
        m_FileLog.SetConfig(m_Config);
        m_EventLog.Init();
        m_FileLog.Init();
        m_bInitialized = true;
    });
}

void CKLogging::LogInternal(int nLevel, const std::wstring& strText, bool bForce) noexcept
{
    if (!IsReady())
        return;
    LoggingStep(L"CKLogging::LogInternal", [&] {
        m_EventLog.Log(nLevel, strText, bForce);
        m_FileLog.Log(nLevel, strText, false);
    });
}

bool CKLogging::IsDebuggingLevelInternal() noexcept
{
    return IsReady() && (m_EventLog.IsDebuggingLevel() || m_FileLog.IsDebuggingLevel());
}

// The sinks are read without a lock, which is safe only once they no longer change.
bool CKLogging::IsReady() noexcept
{
    if (!m_bInitialized)
        Init();
    return m_bInitialized;
}
