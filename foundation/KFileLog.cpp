#include "foundation/KFileLog.h"

#include "foundation/KFileUtilities.h"
#include "foundation/KString.h"
#include "foundation/KTime.h"
#include "platform/WideString.h"

#include <array>

namespace {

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
    LoggingStep(L"CKFileLog::Init", [&] { m_FileLock.Init(m_Config.strFile, true); });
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
        if (CKFileUtilities::GetFileSize(m_Config.strFile) > m_Config.nMaxFileSize)
            MoveAside(m_Config.strFile);
        CKFileUtilities::WriteTextFile(m_Config.strFile, strLine, true, EKEncoding_UTF16LE);
    });
}
