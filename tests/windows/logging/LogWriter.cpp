// log_writer FILE MAXSIZE READY GO TEXT COUNT: releases the semaphore READY, waits for the event GO, then logs TEXT0,
// TEXT1 and so on to the file.
#include "foundation/KLogging.h"
#include "foundation/KRegistry.h"
#include "tests/windows/support/LogFile.h"
#include "tests/windows/support/PrivateRegistry.h"

int wmain(int argc, wchar_t** argv)
{
    constexpr DWORD kPatienceMs = 300'000;
    if (argc != 7)
        return 2;
    const CPrivateRegistry registry(HKEY_CURRENT_USER);
    CKRegistry::SetValue(kLogSettingsKey, L"FileLogLevel", EKLogLevel_Debug);
    CKRegistry::SetValue(kLogSettingsKey, L"File", argv[1]);
    CKRegistry::SetValue(kLogSettingsKey, L"FileMaxSize", _wtoi(argv[2]));

    const CHandle hReady(OpenSemaphoreW(SEMAPHORE_MODIFY_STATE, FALSE, argv[3]));
    const CHandle hGo(OpenEventW(SYNCHRONIZE, FALSE, argv[4]));
    ReleaseSemaphore(hReady.get(), 1, nullptr);
    if (WaitForSingleObject(hGo.get(), kPatienceMs) != WAIT_OBJECT_0)
        return 3;
    for (int i = 0; i < _wtoi(argv[6]); ++i)
        CKLogging::Log(kLogDebug, L"%s%d\n", argv[5], i);
    return 0;
}
