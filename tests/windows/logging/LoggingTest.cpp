#include "QTranscoder.h"
#include "foundation/KFileUtilities.h"
#include "foundation/KFrame.h"
#include "foundation/KLogging.h"
#include "foundation/KRegistry.h"
#include "platform/ComPtr.h"
#include "platform/WideString.h"
#include "tests/windows/support/Com.h"
#include "tests/windows/support/Files.h"
#include "tests/windows/support/ImportHook.h"
#include "tests/windows/support/LogFile.h"
#include "tests/windows/support/PrivateRegistry.h"

#include <gmock/gmock.h>

#include <future>
#include <io.h>
#include <mmreg.h>
#include <thread>

using testing::ElementsAre;
using testing::EndsWith;
using testing::Pair;
using testing::StartsWith;

namespace {

constexpr DWORD kPatienceMs = 300'000;

std::vector<std::pair<int, std::wstring>> g_Events;
std::vector<std::wstring> g_DebuggerOutput;

// Event 1 is the message that the logger's own message file defines, with one insert for the text.
BOOL WINAPI RecordEvent(HANDLE hSource, WORD nType, WORD /*nCategory*/, DWORD nId, PSID /*pUser*/, WORD nStrings,
                        DWORD /*nBytes*/, const wchar_t** ppszStrings, void* /*pData*/)
{
    EXPECT_TRUE(hSource && nId == 1 && nStrings == 1);
    g_Events.emplace_back(nType, *ppszStrings);
    return TRUE;
}

void WINAPI RecordDebuggerOutput(const wchar_t* pszText)
{
    g_DebuggerOutput.emplace_back(pszText);
}

std::vector<std::wstring> TextsIn(const std::wstring& strFile)
{
    std::vector<std::wstring> texts;
    for (const SLogLine& line : ReadLogFile(strFile))
        texts.push_back(line.strText);
    return texts;
}

// Each test has a logger, settings and a temporary directory of its own.
class Logging : public testing::Test {
protected:
    Logging()
    {
        g_Events.clear();
        g_DebuggerOutput.clear();
        SetEnvironmentVariableW(L"TMP", m_Dir.GetPath().c_str());
    }
    ~Logging() override { SetEnvironmentVariableW(L"TMP", m_strOldTemp.c_str()); }

    // Must run before the fixture's logger is first used, because later changes are not read. The
    // event log is switched off so that g_Events stays empty, and %TMP% makes the default path
    // equal to m_strFile.
    static void ConfigureFile(DWORD nLevel, DWORD nMaxSize, const wchar_t* pszFile = L"%TMP%\\app.log")
    {
        CKRegistry::SetValue(kLogSettingsKey, L"EventLogLevel", EKLogLevel_None);
        CKRegistry::SetValue(kLogSettingsKey, L"FileLogLevel", nLevel);
        CKRegistry::SetValue(kLogSettingsKey, L"File", pszFile);
        CKRegistry::SetValue(kLogSettingsKey, L"FileMaxSize", nMaxSize);
    }

    void Log(const std::wstring& strText, int nLevel = EKLogLevel_Error)
    {
        m_Logger.LogInternal(nLevel, strText, false);
    }

    // Declaration order matters. The old directory is read before the constructor's body replaces
    // TMP, and the logger comes last, so that it is created after the registry and the hooks are
    // in place and destroyed before they go.
    const std::wstring m_strOldTemp = CKFileUtilities::GetTempDirectory();
    const CScratchDirectory m_Dir;
    const std::wstring m_strFile = m_Dir / L"app.log";
    const std::wstring m_strOldFile = m_Dir / L"app_old.log";
    const CPrivateRegistry m_Machine{HKEY_LOCAL_MACHINE};
    const CPrivateRegistry m_User{HKEY_CURRENT_USER};
    const CImportHook m_EventHook{&ReportEventW, &RecordEvent};
    const CImportHook m_DebuggerHook{&OutputDebugStringW, &RecordDebuggerOutput};
    CKLogging m_Logger;
};

TEST_F(Logging, ByDefaultErrorsAndWarningsAndForcedLinesReachTheEventLog)
{
    for (int nLevel = EKLogLevel_Error; nLevel <= EKLogLevel_StackTrace; ++nLevel)
        Log(std::to_wstring(nLevel), nLevel);
    m_Logger.LogInternal(EKLogLevel_Info, L"forced", true);

    const std::wstring strHead = L"Kelvra Q Platform 2.5.194 (KLib 0.8.471)\n\n";
    EXPECT_THAT(g_Events,
                ElementsAre(Pair(EVENTLOG_ERROR_TYPE, strHead + L"1"), Pair(EVENTLOG_WARNING_TYPE, strHead + L"2"),
                            Pair(EVENTLOG_INFORMATION_TYPE, strHead + L"forced")));
    EXPECT_FALSE(m_Logger.IsDebuggingLevelInternal());
    EXPECT_THAT(g_DebuggerOutput, ElementsAre());
}

TEST_F(Logging, TheEventSourceGetsAMessageFileThatShowsTheTextUnchanged)
{
    m_Logger.Init();

    const std::wstring strKey =
        LR"(HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\EventLog\Application\Kelvra Q Platform)";
    const std::wstring strFile = m_Dir / L"KEventMessages.dll";
    EXPECT_EQ(CKRegistry::GetStringValue(strKey, L"EventMessageFile", L"", false), strFile);
    // Errors, warnings and information: 1 | 2 | 4.
    EXPECT_EQ(CKRegistry::GetDWORDValue(strKey, L"TypesSupported", 0, false, false), 7U);
    EXPECT_EQ(ReadFileBytes(strFile).size(), 1536U);

    // Only a 32-bit process can also load it as a module.
    for (const DWORD nFlags : {LOAD_LIBRARY_AS_DATAFILE, sizeof(void*) == 4 ? 0 : LOAD_LIBRARY_AS_DATAFILE}) {
        const COwned<HMODULE, FreeLibrary> hModule(LoadLibraryExW(strFile.c_str(), nullptr, nFlags));
        ASSERT_TRUE(hModule) << GetLastError();
        // Message 1 is the number that RecordEvent insists on. It consists of one insert and a
        // line end, so the text must come out with just \r\n added.
        const wchar_t* pszInsert = L"the text";
        wchar_t szMessage[32] = {};
        FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY, hModule.get(), 1, 0x409, szMessage,
                       std::size(szMessage), reinterpret_cast<va_list*>(const_cast<wchar_t**>(&pszInsert)));
        EXPECT_STREQ(szMessage, L"the text\r\n");
    }

    // A file that already exists must be left alone, which is also why a broken one must not stay
    // behind: later loggers would keep it.
    WriteFileBytes(strFile, "someone else's");
    CKLogging().Init();
    EXPECT_EQ(ReadFileBytes(strFile), "someone else's");
}

// Reports fewer bytes than it was given, as _write does on a full disk, instead of returning -1.
int WriteUntilDiskIsFull(int /*nDescriptor*/, const void* /*pData*/, unsigned nCount)
{
    return static_cast<int>(nCount / 2);
}

TEST_F(Logging, AHalfWrittenMessageFileIsNotLeftForLaterRunsToTrust)
{
    {
        // The hook ends with this block, so the second logger below writes for real and must not
        // be stopped by what the first one left.
        const CImportHook fullDisk(&_write, &WriteUntilDiskIsFull);
        m_Logger.Init();
    }
    EXPECT_THAT(g_DebuggerOutput, ElementsAre(StartsWith(L"CKEventLog: Failed to create")));

    CKLogging().Init();
    EXPECT_EQ(ReadFileBytes(m_Dir / L"KEventMessages.dll").size(), 1536U);
}

TEST_F(Logging, EventsAreLoggedEvenWithoutTheMessageFile)
{
    // TMP now names a file, so nothing can be created beneath it.
    SetEnvironmentVariableW(L"TMP", m_Dir.Write(L"not a directory").c_str());
    Log(L"text");

    EXPECT_EQ(g_Events.size(), 1U);
    EXPECT_THAT(g_DebuggerOutput,
                ElementsAre(L"CKEventLog: Failed to create event source file and registry resources"));
}

TEST_F(Logging, TheFileTakesLinesUpToItsLevelAsReadAtTheStart)
{
    ConfigureFile(EKLogLevel_Debug, 1000);
    // This first question makes the logger read its settings, so the more detailed level set next
    // no longer counts.
    EXPECT_TRUE(m_Logger.IsDebuggingLevelInternal());
    ConfigureFile(EKLogLevel_StackTrace, 1000);
    Log(L"too detailed\n", EKLogLevel_StackTrace);
    Log(L"one\n100%s\n", EKLogLevel_Debug);

    const std::string strBytes = ReadFileBytes(m_strFile);
    const std::wstring strText(reinterpret_cast<const wchar_t*>(strBytes.data()), strBytes.size() / 2);
    EXPECT_THAT(strText, StartsWith(L"\uFEFF"));
    // Leaves out what stands before the level. A line feed within the text becomes \r\n and
    // another \r\n closes the entry; the doubled per cent sign is for Format, as the logged text
    // has one.
    EXPECT_EQ(strText.substr(strText.find(L" [")),
              Format(L" [DEBUG     ] TID:%d : one\r\n100%%s\r\n\r\n", GetCurrentThreadId()));
    EXPECT_THAT(g_Events, ElementsAre());
}

TEST_F(Logging, TheFileIsMovedAsideOnceItIsLargerThanTheLimit)
{
    ConfigureFile(EKLogLevel_Error, 1000);
    // A file of exactly 1000 bytes is not yet larger than the limit, so the first line is still
    // appended. The size is looked at before writing, so the second line finds it exceeded, and
    // the move replaces the older file.
    WriteFileBytes(m_strFile, std::string(1000, '\0'));
    WriteFileBytes(m_strOldFile, "older still");

    Log(L"first");
    EXPECT_EQ(ReadFileBytes(m_strOldFile), "older still");
    Log(L"second");

    EXPECT_THAT(TextsIn(m_strOldFile), ElementsAre(L"first"));
    EXPECT_THAT(TextsIn(m_strFile), ElementsAre(L"second"));
}

TEST_F(Logging, ALimitOfTwoGigabytesOrMoreKeepsTheFile)
{
    // As a signed 32-bit number this limit is negative, so a signed comparison would move the file
    // at the second line.
    ConfigureFile(EKLogLevel_Error, 0x80000000);
    Log(L"first");
    Log(L"second");
    EXPECT_THAT(TextsIn(m_strFile), ElementsAre(L"first", L"second"));
}

TEST_F(Logging, ABareFileNameStaysInTheDirectoryThatWasCurrentAtTheStart)
{
    ConfigureFile(EKLogLevel_Error, 1, L"app.log");
    SetCurrentDirectoryW(m_Dir.GetPath().c_str());
    Log(L"first");
    // Also lets the scratch directory be deleted, which Windows refuses for a current directory.
    SetCurrentDirectoryW(m_strOldTemp.c_str());
    Log(L"second");

    EXPECT_THAT(TextsIn(m_strOldFile), ElementsAre(L"first"));
    EXPECT_THAT(TextsIn(m_strFile), ElementsAre(L"second"));
}

TEST_F(Logging, AFailureOfTheFileGoesToTheDebuggerAndTheNextLineTriesAgain)
{
    ConfigureFile(EKLogLevel_Error, 1);
    Log(L"first");
    {
        // Sharing nothing, this handle keeps the old name occupied, so the move needed for the
        // next line fails. Once it is closed, the third line can move the file, and the line in
        // between is in neither.
        const CHandle hInUse(CreateFileW(m_strOldFile.c_str(), GENERIC_READ, 0, nullptr, CREATE_NEW, 0, nullptr));
        Log(L"lost");
    }
    Log(L"third");

    EXPECT_THAT(g_DebuggerOutput,
                ElementsAre(StartsWith(L"Error in logging function CKFileLog::Log : \nFailed to move file.")));
    EXPECT_THAT(TextsIn(m_strOldFile), ElementsAre(L"first"));
    EXPECT_THAT(TextsIn(m_strFile), ElementsAre(L"third"));
}

// Keeps a log file's mutex on a thread of its own, as another process that shares the file may, for a time or until
// it is destroyed.
class CHeldLog {
public:
    explicit CHeldLog(const std::wstring& strFile, DWORD nForMs = INFINITE)
        : m_Holder([this, strFile, nForMs] {
              // The lock is taken and released on this thread, since a Windows mutex belongs to
              // the thread that acquired it. The event is set once the lock is held, and the
              // constructor waits for it, so the file is already held when the constructor
              // returns.
              CKMutexLock lock;
              lock.Init(strFile, true);
              const CKLockHolder holder(&lock);
              SetEvent(m_hHeld.get());
              WaitForSingleObject(m_hDone.get(), nForMs);
          })
    {
        WaitForSingleObject(m_hHeld.get(), INFINITE);
    }
    CHeldLog(const CHeldLog&) = delete;
    CHeldLog& operator=(const CHeldLog&) = delete;
    ~CHeldLog()
    {
        SetEvent(m_hDone.get());
        m_Holder.join();
    }

private:
    // The events must be declared before the thread, which uses them as soon as it is constructed.
    const CHandle m_hHeld{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    const CHandle m_hDone{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::thread m_Holder;
};

ULONGLONG MillisecondsTaken(const std::function<void()>& work)
{
    const ULONGLONG nStart = GetTickCount64();
    work();
    return GetTickCount64() - nStart;
}

// Does the work on another thread while the file is held elsewhere. Work that still waits after a while fails the
// test, and ends once the file is free.
template <class Work>
auto WhileHeld(const std::wstring& strFile, Work work)
{
    // Lives outside the block, so that after a failed wait the lock is released before get() waits
    // for the work. Declared next to the lock, the future would wait in its destructor for work
    // that itself waits for the lock.
    std::future<std::invoke_result_t<Work>> result;
    {
        const CHeldLog held(strFile);
        // Without launch::async the work might be deferred, and wait_for would then not report it
        // ready.
        result = std::async(std::launch::async, work);
        EXPECT_EQ(result.wait_for(std::chrono::seconds(15)), std::future_status::ready) << "It waits for the file";
    }
    return result.get();
}

TEST_F(Logging, WhileTheFileIsHeldElsewhereLinesGoToTheDebuggerAndOnlyTheFirstWaits)
{
    ConfigureFile(EKLogLevel_Error, 1'000'000);
    Log(L"before");
    DWORD nThread = 0;
    const auto [nFirstMs, nOthersMs] = WhileHeld(m_strFile, [&] {
        nThread = GetCurrentThreadId();
        // The first line is timed apart: it waits for the lock until it gives up, and the four
        // that follow must together take less time than it did.
        const ULONGLONG nFirst = MillisecondsTaken([&] { Log(L"refused 0"); });
        return std::pair(nFirst, MillisecondsTaken([&] {
                             for (int i = 1; i < 5; ++i)
                                 Log(L"refused " + std::to_wstring(i));
                         }));
    });
    EXPECT_LT(nOthersMs, nFirstMs);
    ASSERT_EQ(g_DebuggerOutput.size(), 5U);
    for (int i = 0; i < 5; ++i)
        EXPECT_THAT(g_DebuggerOutput[i], EndsWith(Format(L"[ERROR     ] TID:%d : refused %d\r\n", nThread, i)));

    // Once the file is free, a line waits again for a writer that holds it only for a moment.
    Log(L"after");
    {
        const CHeldLog briefly(m_strFile, 200);
        Log(L"after a moment");
    }
    EXPECT_EQ(g_DebuggerOutput.size(), 5U);
    EXPECT_THAT(TextsIn(m_strFile), ElementsAre(L"before", L"after", L"after a moment"));
}

// A tenth of a second of silence.
std::string SilentWav()
{
    constexpr DWORD kDataBytes = 1600;
    constexpr PCMWAVEFORMAT kFormat{{WAVE_FORMAT_PCM, 1, 8000, 16000, 2}, 16};
#pragma pack(push, 1)
    // The header has 44 bytes. The RIFF size leaves out the first eight, hence 36 plus the data.
    const struct {
        char riff[4];
        DWORD nRiffBytes;
        char waveFmt[8];
        DWORD nFormatBytes;
        PCMWAVEFORMAT format;
        char data[4];
        DWORD nDataBytes;
    } header{{'R', 'I', 'F', 'F'}, 36 + kDataBytes, {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}, sizeof kFormat, kFormat,
             {'d', 'a', 't', 'a'}, kDataBytes};
#pragma pack(pop)
    return std::string(reinterpret_cast<const char*>(&header), sizeof header) + std::string(kDataBytes, '\0');
}

// The transcoder as its host sees it, logging every call to the file.
TEST_F(Logging, AHostIsNotHeldUpByALogFileThatAnotherKeeps)
{
    // The highest limit, so that no move takes counted lines out of the file.
    ConfigureFile(EKLogLevel_Debug, MAXDWORD);
    const CComApartment apartment;
    const std::wstring strClip = m_Dir.Write(L"silence.wav", SilentWav());
    const auto pTranscoder = CComPtr<IQTranscoder>::Create(CLSID_QTranscoder);
    const auto describe = [&] {
        CComPtr<IQItem> pItem;
        pTranscoder.Check(pTranscoder->GetInputFileInfo(_bstr_t(strClip.c_str()), pItem.Put()));
    };
    const auto countCalls = [&] {
        return std::ranges::count_if(TextsIn(m_strFile), [](const std::wstring& strText) {
            return strText.find(L"GetInputFileInfo") != std::wstring::npos;
        });
    };
    describe();
    // One call's worth of lines, which the checks below use as a unit: none may be added while the
    // file is held, and exactly as many by one call afterwards.
    const auto nCalls = countCalls();
    ASSERT_GT(nCalls, 0);

    // Some calls, each of which logs a few lines: a wait for every line would add up to more than the test allows.
    WhileHeld(m_strFile, [&] {
        const CComApartment callers;
        for (int i = 0; i < 3; ++i)
            describe();
    });
    EXPECT_EQ(countCalls(), nCalls);
    describe();
    EXPECT_EQ(countCalls(), 2 * nCalls);
}

std::span<void*> g_Imports;
std::vector<void*> g_RealImports;

void RestoreImports()
{
    // Not std::copy, which would call the C runtime through this very table.
    for (size_t i = 0; i < g_Imports.size(); ++i)
        g_Imports[i] = g_RealImports[i];
}

// Stands in for functions of differing signatures, so it has nothing sensible to return to the
// caller and ends the process. The table is restored first, because reporting the failure and
// exiting need the real functions.
[[noreturn]] void ForbiddenCall()
{
    RestoreImports();
    ADD_FAILURE() << "The system or the C runtime was called";
    std::exit(1);
}

// Formatting, allocating and locking all end in an imported function, so it is enough that none is called.
TEST_F(Logging, ADebugLineThatNoSinkTakesFormatsAllocatesAndLocksNothing)
{
    ASSERT_FALSE(CKLogging::IsDebuggingLevel());
    g_Imports = ImportTable();
    g_RealImports.assign(g_Imports.begin(), g_Imports.end());
    // Shows that the table found is one this program calls through; otherwise replacing it could
    // let the test pass without checking anything.
    ASSERT_THAT(g_RealImports, testing::Contains(reinterpret_cast<void*>(&WaitForSingleObject)));

    // From here to RestoreImports nothing but the statements under test may stand, not even an
    // assertion, as it would end in ForbiddenCall.
    for (void*& pImport : g_Imports)
        pImport = reinterpret_cast<void*>(&ForbiddenCall);
    CKLogging::Log(kLogDebug, L"%s %d\n", L"text", 1);
    CKFrame(L".\\Sample", L"CSample", L"Run").TraceEntry();
    RestoreImports();
}

CHandle StartWriter(const std::wstring& strArguments)
{
    wchar_t szSelf[MAX_PATH];
    GetModuleFileNameW(nullptr, szSelf, MAX_PATH);
    std::wstring strCommand =
        Format(L"\"%slog_writer.exe\" %s", CKFileUtilities::GetPathFromFilename(szSelf).c_str(), strArguments.c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write to its command line, so it gets the string's own buffer and not a
    // constant.
    EXPECT_TRUE(
        CreateProcessW(nullptr, strCommand.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    const CHandle hThread(process.hThread);
    return CHandle(process.hProcess);
}

TEST(SharedLog, TwoProcessesLoseAndMixNoLineAcrossARotation)
{
    // Some 300 kB in all, so the limit is passed exactly once.
    constexpr int kLines = 300;
    // The 600 lines of more than 400 bytes each pass this limit, while the total stays under twice
    // the limit. A second move would replace the first old file and lose its lines.
    constexpr int kMaxSize = 200'000;
    const std::wstring texts[] = {std::wstring(200, L'a'), std::wstring(200, L'b')};
    const CScratchDirectory dir;
    const std::wstring strFile = dir / L"shared.log";
    const std::wstring strReady = UniqueName();
    const std::wstring strGo = UniqueName();
    const CHandle hReady(CreateSemaphoreW(nullptr, 0, 2, strReady.c_str()));
    // Reset by hand, so a single SetEvent releases both writers.
    const CHandle hGo(CreateEventW(nullptr, TRUE, FALSE, strGo.c_str()));

    // Both start at the same moment.
    std::vector<CHandle> writers;
    for (const std::wstring& strText : texts) {
        writers.push_back(StartWriter(Format(L"\"%s\" %d %s %s %s %d", strFile.c_str(), kMaxSize, strReady.c_str(),
                                             strGo.c_str(), strText.c_str(), kLines)));
        ASSERT_TRUE(writers.back());
        ASSERT_EQ(WaitForSingleObject(hReady.get(), kPatienceMs), WAIT_OBJECT_0);
    }
    EXPECT_FALSE(PathExists(strFile));
    SetEvent(hGo.get());
    for (const CHandle& hWriter : writers)
        ASSERT_EQ(WaitForSingleObject(hWriter.get(), kPatienceMs), WAIT_OBJECT_0);

    ASSERT_THAT(dir.List(), ElementsAre(L"shared.log", L"shared_old.log"));
    // The number that each writer must log next. The old file is read first, as its lines are the
    // earlier ones; a lost line breaks the count, and a mixed one the comparison with the whole
    // text.
    int nNext[] = {0, 0};
    for (const std::wstring& strPath : {dir / L"shared_old.log", strFile}) {
        for (const std::wstring& strLine : TextsIn(strPath)) {
            const int nWriter = strLine.starts_with(L'a') ? 0 : 1;
            ASSERT_EQ(strLine, texts[nWriter] + std::to_wstring(nNext[nWriter]++));
        }
    }
    EXPECT_THAT(nNext, ElementsAre(kLines, kLines));
}

} // namespace
