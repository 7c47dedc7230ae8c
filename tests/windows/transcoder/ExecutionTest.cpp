// Running a graph: its start, its end, the progress in between and the thread's priority.
#include "qtranscoder/QTranscodeErrors.h"
#include "qtranscoder/QTranscodeProgress.h"
#include "tests/windows/transcoder/CallbackVtable.h"
#include "tests/windows/transcoder/TranscoderFixture.h"

using namespace testing;

namespace {

// Given to the script, these are the names under which the fake graph holds a video filter from
// the start.
constexpr auto kMPEG4Encoder = L"dicas MPEG-4 Video Encoder";
constexpr auto kH264Encoder = L"dicas H.264 Video Encoder";

class Execution : public CTranscoderFixture {
protected:
    // Done and Total of the Progress events.
    std::vector<std::pair<LONGLONG, LONGLONG>> TakeProgress()
    {
        // Taking the events empties the fixture's record, so the other events of the run are gone
        // afterwards.
        std::vector<std::pair<LONGLONG, LONGLONG>> progress;
        for (const STranscodeEvent& event : TakeEvents()) {
            if (event.GetType() == EQTranscodeEvent_Progress)
                progress.emplace_back(event.Get(L"Done").llVal, event.Get(L"Total").llVal);
        }
        return progress;
    }
};

TEST_F(Execution, AGraphThatFailsIsStoppedAndReported)
{
    // The first four rows fail at the poll, the others at the start. With S_FALSE from Run the
    // transcoder has to ask for the state: a settled answer other than running gives E_UNEXPECTED,
    // while one that stays intermediate gives VFW_E_TIMEOUT. The unknown end code is reported in
    // decimal, EC_ERRORABORTEX being 0x45, hence 69.
    const struct {
        void (*arrange)(SScript&);
        int nCode;
        std::map<std::wstring, std::wstring> parameters = {};
    } cases[] = {
        {[](SScript& s) { s.nEndCode = EC_ERRORABORT; }, EQError_GraphExecution},
        {[](SScript& s) { s.hrEnd = E_FAIL; }, EQError_GraphExecution},
        {[](SScript& s) { s.hrEnd = VFW_E_WRONG_STATE; }, EQError_GraphExecution},
        {[](SScript& s) { s.nEndCode = EC_ERRORABORTEX; }, EQError_UnknownEndcode, {{L"Code", L"69"}}},
        {[](SScript& s) { s.hrRun = E_ACCESSDENIED; }, E_ACCESSDENIED},
        {[](SScript& s) { s.hrRun = HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION); },
         EQError_SharingViolation,
         {{L"File", m_strOutFile}}},
        {[](SScript& s) { s.hrRun = S_FALSE, s.eUnreachable = State_Running; }, E_UNEXPECTED},
        {[](SScript& s) { s.hrRun = S_FALSE, s.hrState = VFW_S_STATE_INTERMEDIATE; }, VFW_E_TIMEOUT},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(&row - cases);
        WriteFileBytes(m_strOutFile, "precious");
        // Lets the multiplexer accept a callback, so that there is one to detach after the
        // failure.
        m_Script.sampleTimes = {{"multiplexer", 0}};
        row.arrange(m_Script);

        const SErrorRecord record = RunToFailure();

        EXPECT_EQ(record.First().nCode, row.nCode);
        EXPECT_EQ(record.First().parameters, row.parameters);
        EXPECT_THAT(record.Functions(), Contains(L"CQTranscoder::Execute").Times(3));
        EXPECT_EQ(TakeEventNames(), (CNames{"Started", "Error"}));
        const CNames calls = m_Fakes.TakeCalls();
        // The order matters: a graph that still runs could call into a callback that is already
        // gone. It holds even where Run itself failed.
        EXPECT_EQ(CNames(calls.end() - 3, calls.end()), (CNames{"Stop", "detach multiplexer", "Release"}));
        EXPECT_EQ(ReadFileBytes(m_strOutFile), "precious");
        ExpectUsable();
    }
}

TEST_F(Execution, AFilterMayAbortTheJob)
{
    // As an end code this counts as an abort and not as an error, so no exception reaches the
    // host.
    m_Script.nEndCode = EC_USERABORT;
    EXPECT_EQ(Run(), EQTranscodeResult_Aborted);
    EXPECT_EQ(TakeEventNames(), (CNames{"Started", "Aborted"}));
    EXPECT_FALSE(PathExists(m_strOutFile));
}

TEST_F(Execution, AGraphThatIsSlowToStartOrNeverStopsDoesNotFailOrHangTheJob)
{
    // S_FALSE says that the change of state is still under way, but the fake reports running as
    // soon as it is asked. Stop is accepted while the reported state never becomes stopped, so a
    // wait for it has to be bounded.
    m_Script.hrRun = S_FALSE;
    m_Script.eUnreachable = State_Stopped;
    EXPECT_EQ(Run(), EQTranscodeResult_Completed);
}

TEST_F(Execution, AFailureInThePollStopsTheGraphBeforeItsCallbacksGo)
{
    m_Script.nPolls = SScript::kNever;
    m_Script.pszVideoEncoder = kH264Encoder;
    m_Script.sampleTimes = {{"audio", 0}, {"video", 0}};
    // The second event is the first Progress. Building it pauses the job and then fails, so
    // Progress never arrives, and the error leaves the poll while the graph is paused.
    const CFakeClass items = InterceptEventItems([&](int nEvent) {
        if (nEvent != 2)
            return S_OK;
        EXPECT_TRUE(Pause());
        return E_ACCESSDENIED;
    });

    EXPECT_EQ(RunToFailure().First().nCode, E_ACCESSDENIED);

    EXPECT_EQ(TakeEventNames(), (CNames{"Started", "Paused", "Error"}));
    EXPECT_EQ(m_Fakes.TakeCalls(), (CNames{"Load", "attach audio", "attach video", "Run", "Poll", "Pause", "Stop",
                                           "detach audio", "detach video", "Release"}));
    ExpectUsable();
}

TEST_F(Execution, ThePositionComesFromTheFirstSourceThatIsPresent)
{
    constexpr REFERENCE_TIME kSecond = 1000 * kMillisecond;
    const std::map<std::string, REFERENCE_TIME> all = {
        {"audio", 2 * kSecond}, {"video", 3 * kSecond}, {"multiplexer", 4 * kSecond}};
    // Times are in units of 100 ns and results in milliseconds: 1 s and 9999 units give 1000, as
    // the rest is cut off. The multiplexer's own position comes first, then the samples of audio,
    // video and multiplexer. In the third row the audio has ended (-1), so the video's 3 s count.
    // Where a source stands at 0, the graph's 5 s or 6 s are used. A graph position of 11 s or -1
    // s, outside the duration, gives the full 10000.
    const struct {
        SScript script;
        LONGLONG nDone;
    } cases[] = {
        {{.nMultiplexerPosition = kSecond + 9999, .pszVideoEncoder = kMPEG4Encoder, .sampleTimes = all}, 1000},
        {{.pszVideoEncoder = kMPEG4Encoder, .sampleTimes = all}, 2000},
        {{.pszVideoEncoder = kH264Encoder, .sampleTimes = {{"audio", -1}, {"video", 3 * kSecond}}}, 3000},
        {{.sampleTimes = all}, 4000},
        {{.pszVideoEncoder = kH264Encoder, .sampleTimes = {{"video", 0}, {"multiplexer", -1}}}, 10000},
        {{.nGraphPosition = 5 * kSecond, .sampleTimes = {{"audio", 0}}}, 5000},
        {{.strVendor = kVendorAricent, .nGraphPosition = 6 * kSecond, .nMultiplexerPosition = 0, .sampleTimes = all},
         6000},
        {{.nGraphPosition = 11 * kSecond}, 10000},
        {{.nGraphPosition = -kSecond}, 10000},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(&row - cases);
        m_Script = row.script;
        m_Script.nPolls = 1;

        EXPECT_EQ(Run(), EQTranscodeResult_Completed);

        // The first poll reports the position, and completion adds an event with Done equal to
        // Total.
        EXPECT_THAT(TakeProgress(), ElementsAre(Pair(row.nDone, 10000), Pair(10000, 10000)));
        const CNames calls = m_Fakes.TakeCalls();
        // Each callback that was attached must be taken back, whichever source supplied the
        // position.
        for (const auto& [strRole, nTime] : all)
            EXPECT_EQ(std::ranges::count(calls, "attach " + strRole), std::ranges::count(calls, "detach " + strRole));
    }
}

TEST_F(Execution, WithoutTheGraphsDurationTheLongestStreamCountsOrThereIsNoProgress)
{
    // GetDuration now fails, which leaves the lengths from the media detector: the longest, 12.25
    // s, becomes 12250.
    m_Script.nDuration.reset();
    m_Script.detectedLengths = {10.5, 12.25, 3.0};
    Run();
    EXPECT_THAT(TakeProgress(), ElementsAre(Pair(12250, 12250)));

    // An empty list makes creating the detector fail too. With no total the poll in between sends
    // no Progress and no callback is attached, although the script offers one; only the closing
    // event comes, with zeros.
    m_Script.detectedLengths.clear();
    m_Script.sampleTimes = {{"multiplexer", 0}};
    m_Script.nPolls = 1;
    Run();
    EXPECT_THAT(TakeProgress(), ElementsAre(Pair(0, 0)));
    EXPECT_THAT(m_Fakes.TakeCalls(), Not(Contains("attach multiplexer")));
}

TEST_F(Execution, LowPriorityLastsWhileTheGraphRuns)
{
    // A missing argument means low priority. 65536 counts as false though it is not zero: its low
    // 16 bits, the width of a VARIANT_BOOL, are clear. The row with E_FAIL shows that the priority
    // is restored after a failure as well.
    const struct {
        _variant_t varRequest;
        int nPriority;
        HRESULT hrRun = S_OK;
    } cases[] = {
        {true, THREAD_PRIORITY_IDLE},           {MissingArgument(), THREAD_PRIORITY_IDLE},
        {1L, THREAD_PRIORITY_IDLE, E_FAIL},     {false, THREAD_PRIORITY_BELOW_NORMAL},
        {65536L, THREAD_PRIORITY_BELOW_NORMAL},
    };
    Init();
    OnAnotherThread([&] {
        // Differs from the default, so that restoring the old priority can be told from resetting
        // it to normal. A thread of its own keeps the change away from the rest of the tests.
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
        for (const auto& row : cases) {
            SCOPED_TRACE(&row - cases);
            m_Script.hrRun = row.hrRun;
            OnCall("Run", [&] { EXPECT_EQ(GetThreadPriority(GetCurrentThread()), row.nPriority); });
            long nResult = 0;
            EXPECT_EQ(FAILED(m_pTranscoder->Transcode(row.varRequest, &nResult)), FAILED(row.hrRun));
            EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_BELOW_NORMAL);
        }
    }).get();
}

TEST(SampleCallback, AnswersInTheSlotsThatTheFiltersCall)
{
    auto* pCallback = new CMyMpegableDeliverCB; // the first slot frees it
    // The object begins with its pointer to the vtable, so the raw view can call the slots
    // directly, as a filter would.
    auto* pRaw = reinterpret_cast<SRawCallback*>(pCallback);
    const SRawCallbackVtable& slots = *pRaw->pVtable;
    constexpr LONGLONG kBeyond32Bits = 0x1234'5678'9ABC;

    EXPECT_EQ(slots.Notify(pRaw, 1, 2, 3), S_OK);
    EXPECT_EQ(pCallback->GetTime(), 0);
    // The latest time wins, not the last: 20 after the large value changes nothing. That value
    // needs more than 32 bits, so a truncated parameter would show.
    for (const LONGLONG nTime : {10LL, kBeyond32Bits, 20LL})
        EXPECT_EQ(slots.Deliver(pRaw, nTime, -1), S_OK);
    EXPECT_EQ(pCallback->GetTime(), kBeyond32Bits);

    EXPECT_EQ(slots.EndOfStream(pRaw), S_OK);
    EXPECT_EQ(pCallback->GetTime(), -1);
    // After the end of the stream, reported as -1, a new sample counts again.
    slots.Deliver(pRaw, 40, 0);
    EXPECT_EQ(pCallback->GetTime(), 40);

    // Flag 1 asks the deleting destructor to free the memory as well. The returned pointer is
    // compared only as an address, for the object is gone.
    EXPECT_EQ(slots.Destructor(pRaw, 1), pRaw);
}

} // namespace
