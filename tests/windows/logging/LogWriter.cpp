// log_writer FILE MAXSIZE SEMAPHORE TEXT COUNT: releases the semaphore, then logs TEXT0, TEXT1 and so on to the file.
#include "foundation/KLogging.h"
#include "foundation/KRegistry.h"
#include "tests/windows/support/LogFile.h"
#include "tests/windows/support/PrivateRegistry.h"

int wmain(int argc, wchar_t** argv)
{
    if (argc != 6)
        return 2;
    const CPrivateRegistry registry(HKEY_CURRENT_USER);
    CKRegistry::SetValue(kLogSettingsKey, L"FileLogLevel", EKLogLevel_Debug);
    CKRegistry::SetValue(kLogSettingsKey, L"File", argv[1]);
    CKRegistry::SetValue(kLogSettingsKey, L"FileMaxSize", _wtoi(argv[2]));

    const CHandle hReady(OpenSemaphoreW(SEMAPHORE_MODIFY_STATE, FALSE, argv[3]));
    ReleaseSemaphore(hReady.get(), 1, nullptr);
    for (int i = 0; i < _wtoi(argv[5]); ++i)
        CKLogging::Log(kLogDebug, L"%s%d\n", argv[4], i);
    return 0;
}
