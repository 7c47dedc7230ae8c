#include "foundation/KFileLog.h"

#include "foundation/KFileUtilities.h"
#include "foundation/KString.h"
#include "foundation/KTime.h"
#include "platform/WideString.h"

#include <array>

namespace {

// Long enough for any writer that holds the file only to append a line, short enough that a host hardly notices a
// process that keeps the lock.
constexpr DWORD kFileLockTimeoutMs = 2000;

constexpr std::array kLevelNames{L"NONE", L"ERROR", L"WARNING", L"INFO", L"DEBUG", L"STACKTRACE"};

std::wstring FormatLine(int nLevel, const std::wstring& strText)
{
    const std::wstring strTime = CKTime::FormatDate(CKTime::GetLocalTimeAsOleDate(), 0);
    const std::wstring strLine = Format(L"%s [%-10s] TID:%d : %s\n", strTime.c_str(), kLevelNames.at(nLevel),
                                        GetCurrentThreadId(), strText.c_str());
    return CKStringHelper::ConvertNewlinesTo(strLine, L"\r\n");
}

void MoveAside(const std::wstring& strFile)
{
    const std::wstring strOldName =
        CKFileUtilities::GetFilenameWithoutExtension(strFile) + L"_old" + CKFileUtilities::GetFileExtension(strFile);
    const std::wstring strDirectory = CKFileUtilities::GetPathFromFilename(strFile);
    CKFileUtilities::MoveFileW(strFile, CKFileUtilities::ConcatPathname(strDirectory, strOldName), false);
}

} // namespace

void CKFileLog::Init()
{
    LoggingStep(L"CKFileLog::Init", [&] {
        m_FileLock.SetTimeout(kFileLockTimeoutMs);
        m_FileLock.Init(m_Config.strFile, true);
    });
}

void CKFileLog::SetConfig(const CKLogConfig& config)
{
    LoggingStep(L"CKFileLog::SetConfig", [&] { CKLogBase::SetConfig(config); });
}

void CKFileLog::Log(int nLevel, const std::wstring& strText, bool bForce)
{
    if ((m_Config.nFileLevel < nLevel || m_Config.strFile.empty()) && !bForce)
        return;
    LoggingStep(L"CKFileLog::Log", [&] {
        const std::wstring strLine = FormatLine(nLevel, strText);
        const CKLockHolder holder(&m_FileLock);
        // Anyone may open the file's mutex and keep it. Then the line goes to the debugger, and until the mutex is
        // free again no line waits for it, so that a held lock costs the process one wait, not one for every line.
        m_FileLock.SetTimeout(holder.IsLocked() ? kFileLockTimeoutMs : 0);
        if (!holder.IsLocked()) {
            OutputDebugStringW(strLine.c_str());
            return;
        }
        if (CKFileUtilities::GetFileSize(m_Config.strFile) > m_Config.nMaxFileSize)
            MoveAside(m_Config.strFile);
        CKFileUtilities::WriteTextFile(m_Config.strFile, strLine, true, EKEncoding_UTF16LE);
    });
}
