#include "foundation/KEventLog.h"

#include "foundation/KEventMessages.h"
#include "foundation/KFile.h"
#include "foundation/KFileUtilities.h"
#include "foundation/KFrame.h"
#include "foundation/KRegistry.h"
#include "platform/WideString.h"

#include <fcntl.h>

namespace {

constexpr const wchar_t* kLibraryVersion = L"0.8.471";
constexpr const wchar_t* kApplicationLogKey =
    LR"(HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\EventLog\Application)";
constexpr DWORD kTypesSupported = EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;

WORD EventTypeOf(int nLevel)
{
    if (nLevel == EKLogLevel_Error)
        return EVENTLOG_ERROR_TYPE;
    return nLevel == EKLogLevel_Warning ? EVENTLOG_WARNING_TYPE : EVENTLOG_INFORMATION_TYPE;
}

// Others may write to the temporary directory, so the file must be a new one. No later run touches it, so it must not
// be left half written.
void WriteMessageFile(const CKFrame& frame, const std::wstring& strFile)
{
    const std::vector<BYTE> image = BuildEventMessageFile();
    CKFile file;
    file.OpenEx(strFile, _O_BINARY | _O_WRONLY | _O_CREAT | _O_EXCL);
    const auto write = [&] {
        if (file.WriteBytes(image.data(), static_cast<unsigned>(image.size())) != image.size())
            throw frame.Win32Error(ERROR_DISK_FULL);
    };
    frame.Annotated(write, [&](const CKException&) {
        file.Close();
        CKFileUtilities::DeleteFileW(strFile, false);
    });
}

void InstallMessageFile(const CKFrame& frame, const wchar_t* pszSourceName)
{
    const std::wstring strKey = CKFileUtilities::ConcatPathname(kApplicationLogKey, pszSourceName);
    const std::wstring strFile =
        CKFileUtilities::ConcatPathname(CKFileUtilities::GetTempDirectory(), L"KEventMessages.dll");
    CKRegistry::SetValue(strKey, L"EventMessageFile", strFile);
    CKRegistry::SetValue(strKey, L"TypesSupported", kTypesSupported);
    if (!CKFileUtilities::FileExists(strFile))
        WriteMessageFile(frame, strFile);
}

} // namespace

void CKEventLog::Init()
{
    LoggingStep(L"CKEventLog::Init", [&] {
        Deregister();
        InitEventResources();
        m_hSource.reset(RegisterEventSourceW(nullptr, m_Config.pszSourceName));
    });
}

// Only an administrator may write the key. Without it events are still logged, with a notice around their text.
void CKEventLog::InitEventResources() const
{
    LoggingStep(L"CKEventLog::InitEventResources", [&] {
        constexpr CKFrame kFrame(L".\\KEventLog", L"CKEventLog", L"InitEventResources");
        if (!kFrame.Try([&] { InstallMessageFile(kFrame, m_Config.pszSourceName); }))
            OutputDebugStringW(L"CKEventLog: Failed to create event source file and registry resources");
    });
}

void CKEventLog::Log(int nLevel, const std::wstring& strText, bool bForce)
{
    if ((m_Config.nEventLevel < nLevel || !m_hSource) && !bForce)
        return;
    LoggingStep(L"CKEventLog::Log", [&] {
        const std::wstring strMessage = Format(L"%s %s (KLib %s)\n\n%s", m_Config.pszSourceName, m_Config.pszVersion,
                                               kLibraryVersion, strText.c_str());
        const wchar_t* pszMessage = strMessage.c_str();
        if (!ReportEventW(m_hSource.get(), EventTypeOf(nLevel), 0, kEventMessageId, nullptr, 1, 0, &pszMessage,
                          nullptr))
            OutputDebugStringW(Format(L"ReportEvent failed, error: %d", GetLastError()).c_str());
    });
}
