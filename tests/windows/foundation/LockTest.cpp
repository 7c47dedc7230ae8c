#include "foundation/KLock.h"
#include "foundation/KSystem.h"
#include "platform/Handle.h"
#include "tests/windows/support/ErrorRecord.h"
#include "tests/windows/support/Files.h"
#include "tests/windows/support/ImportHook.h"
#include "tests/windows/support/LogCapture.h"

#include <gmock/gmock.h>

#include <thread>

namespace {

std::wstring ObjectName(std::wstring strName, bool bGlobal)
{
    CKSystem::MakeKernelObjectName(strName, bGlobal);
    return strName;
}

TEST(Lock, KernelObjectNamesKeepTheEndOfTheText)
{
    const std::wstring strLong = std::wstring(47, L'a') + std::wstring(253, L'b');
    EXPECT_EQ(ObjectName(LR"(C:\Logs\transcoder2.log)", true), LR"(Global\C__LOGS_TRANSCODER2_LOG)");
    EXPECT_EQ(ObjectName(L"Andr\u00E9.log", false), L"ANDR\u00C9_LOG");
    EXPECT_EQ(ObjectName(strLong, true), L"Global\\" + std::wstring(253, L'B'));
    EXPECT_EQ(ObjectName(strLong, false), L"AAAAAAA" + std::wstring(253, L'B'));
}

// Lets no thread make its mutex before both have set out to make one, or before a few seconds have passed: a lock
// that lets only one thread at a time make the first mutex then fails the test at once instead of hanging it.
struct SMeeting {
    std::atomic<int> nArrived;
    std::atomic<int> nMet; // threads that found the other there
};
SMeeting* g_pMeeting = nullptr;

HANDLE WINAPI CreateMutexTogether(SECURITY_ATTRIBUTES* pAttributes, BOOL /*bOwned*/, const wchar_t* pszName)
{
    constexpr ULONGLONG kPatienceMs = 5000;
    ++g_pMeeting->nArrived;
    const ULONGLONG nGiveUp = GetTickCount64() + kPatienceMs;
    while (g_pMeeting->nArrived < 2 && GetTickCount64() < nGiveUp)
        Sleep(1);
    if (g_pMeeting->nArrived == 2)
        ++g_pMeeting->nMet;
    return CreateMutexExW(pAttributes, pszName, 0, MUTEX_ALL_ACCESS);
}

TEST(Lock, ThreadsThatMakeTheFirstLockTogetherExcludeEachOther)
{
    SMeeting meeting{};
    g_pMeeting = &meeting;
    const CImportHook hook(&CreateMutexW, &CreateMutexTogether);
    CKMutexLock lock;
    std::atomic<int> nInside = 0;
    const auto enter = [&] {
        const CKLockHolder holder(&lock);
        EXPECT_EQ(++nInside, 1);
        Sleep(200); // only gives a fault the time to show
        --nInside;
    };
    std::thread other(enter);
    enter();
    other.join();
    EXPECT_EQ(meeting.nMet, 2);
}

TEST(Lock, OnlyTheOwnerUnlocksAndAnAbandonedMutexIsAcquired)
{
    const CLogCapture log;
    CKMutexLock lock;
    std::thread([&] { lock.Lock(); }).join();
    ASSERT_TRUE(lock.Lock());

    std::thread([&] { lock.Unlock(); }).join();
    lock.Unlock();

    EXPECT_THAT(log.Lines(L"WARNING"), testing::ElementsAre(testing::HasSubstr(L"\tThreadID:\t")));
}

TEST(Lock, AMutexThatCannotBeMadeIsNamedInTheRecord)
{
    const std::wstring strName = UniqueName();
    const CHandle hEvent(CreateEventW(nullptr, FALSE, FALSE, ObjectName(strName, true).c_str()));
    CKMutexLock lock;

    const SErrorRecord record = RecordRaisedBy([&] { lock.Init(strName, true); });

    EXPECT_THAT(record.Codes(), testing::ElementsAre(HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE), 1005));
    EXPECT_EQ(record.Parameter(L"MutexName"), ObjectName(strName, true));
    EXPECT_TRUE(lock.Lock());
}

TEST(Lock, AHolderDoesNotUnlockWhatItDidNotGet)
{
    struct SRefusingLock final : CKLock {
        bool Lock() override { return false; }
        void Unlock() override { ADD_FAILURE(); }
    } lock;
    const CKLockHolder holder(&lock);
}

} // namespace
