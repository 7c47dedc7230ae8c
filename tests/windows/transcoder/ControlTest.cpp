// Pause, Continue and Abort in every phase of a job, and their races with it.
#include "platform/Handle.h"
#include "tests/windows/transcoder/TranscoderFixture.h"

#include <random>

using namespace testing;

namespace {

using Control = CTranscoderFixture;

// The job runs on a thread of its own, so that the test can look at it while it is paused. The
// hooks pass control back through the promise once the paused graph has been polled twice.
TEST_F(Control, APausedJobIsSilentAndContinuesToItsEnd)
{
    m_Script.nPolls = 1;
    std::promise<void> polled;
    OnEvent("Paused", [&] { EXPECT_EQ(GetState(), EQTranscodeState_Paused); });
    OnEvent("Progress", [&] {
        EXPECT_EQ(GetState(), EQTranscodeState_Running);
        EXPECT_FALSE(Continue());
        // Waiting here keeps the job's thread inside the Progress event, so Pause has to succeed
        // without that event ending first. The fake notes a poll before answering it, which is why
        // one poll alone would not show what the transcoder made of the answer.
        EXPECT_TRUE(OnAnotherThread([&] { return Pause(); }).get());
        // The second poll shows that the first has sent nothing.
        OnCall("Poll", [&] { OnCall("Poll", [&] { polled.set_value(); }); });
    });
    auto job = OnAnotherThread([&] { return Run(); });

    ASSERT_EQ(polled.get_future().wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(TakeEventNames(), (CNames{"Started", "Progress", "Paused"}));
    EXPECT_TRUE(Continue());

    EXPECT_EQ(job.get(), EQTranscodeResult_Completed);
    EXPECT_THAT(TakeEventNames(), AllOf(Contains("Continued").Times(1), Contains("Completed").Times(1)));
}

TEST_F(Control, AbortEndsTheJobAtTheNextPollAndWinsOverCompletion)
{
    // The first round aborts a running job, the second a paused one.
    for (const bool bPaused : {false, true}) {
        m_Script.nPolls = 1;
        WriteFileBytes(m_strOutFile, "precious");
        // With nPolls at 1 a second poll would report completion. The single Poll among the calls
        // shows that the graph is not asked again once Abort was taken, so completion cannot get
        // in first.
        OnEvent("Progress", [&] { EXPECT_TRUE((!bPaused || Pause()) && Abort()); });

        EXPECT_EQ(Run(), EQTranscodeResult_Aborted);

        EXPECT_THAT(TakeEventNames(), AllOf(Contains("Progress").Times(1), Contains("Aborted").Times(1)));
        EXPECT_THAT(m_Fakes.TakeCalls(), AllOf(Contains("Poll").Times(1), Contains("Stop")));
        // The aborted job must neither replace nor delete a file that was there before it.
        EXPECT_EQ(ReadFileBytes(m_strOutFile), "precious");
        ExpectUsable();
    }
}

TEST_F(Control, DuringPreparationPauseIsRefusedAndAbortKeepsTheGraphFromRunning)
{
    // The hook runs inside the fake's Load and waits there for the other thread, so the requests
    // must be answered while the job's thread stands still in the middle of building the graph.
    OnCall("Load", [&] {
        OnAnotherThread([&] {
            EXPECT_FALSE(Pause());
            EXPECT_EQ(GetState(), EQTranscodeState_Idle);
            EXPECT_TRUE(Abort());
        }).get();
    });

    EXPECT_EQ(Run(), EQTranscodeResult_Aborted);

    EXPECT_EQ(TakeEventNames(), (CNames{"Started", "Aborted"}));
    // Without a Run there is nothing to stop, so the graph is only released.
    EXPECT_EQ(m_Fakes.TakeCalls(), (CNames{"Load", "Release"}));
    ExpectUsable();
}

TEST_F(Control, AnImageJobTakesNoRequests)
{
    // The chain goes on only while each request is refused, so a pass means that all three were
    // made and turned down.
    OnEvent("Started", [&] { EXPECT_FALSE(Pause() || Continue() || Abort()); });
    Init(L"in.tif", EQTranscodeOutFormat_PNG);
    RunTranscode(m_pTranscoder);
}

TEST_F(Control, OnceTheRunHasEndedNoRequestIsTaken)
{
    // Called while the job's thread is held inside Stop or Release, so a request that waited for
    // that thread would hang the test.
    const auto expectRefusals = [&] {
        EXPECT_FALSE(OnAnotherThread([&] { return Pause() || Continue() || Abort(); }).get());
    };
    OnCall("Stop", expectRefusals);
    OnCall("Release", expectRefusals);
    EXPECT_EQ(Run(), EQTranscodeResult_Completed);

    // The script never ends this job by itself. Aborting it while paused brings it to Stop by the
    // other route.
    m_Script.nPolls = SScript::kNever;
    OnEvent("Progress", [&] { EXPECT_TRUE(Pause() && Abort()); });
    OnCall("Stop", expectRefusals);
    EXPECT_EQ(Run(), EQTranscodeResult_Aborted);
}

TEST_F(Control, APauseThatNeverTakesHoldIsGivenUpAndTheJobGoesOn)
{
    m_Script.nPolls = 1;
    // The fake accepts Pause but keeps reporting the state it had. It also answers polls with
    // VFW_E_WRONG_STATE until the next Run, so the completion below shows that the transcoder runs
    // the graph again after giving up.
    m_Script.eUnreachable = State_Paused;
    OnEvent("Progress", [&] {
        EXPECT_FALSE(Pause());
        EXPECT_EQ(GetState(), EQTranscodeState_Running);
    });

    EXPECT_EQ(Run(), EQTranscodeResult_Completed);
    EXPECT_THAT(TakeEventNames(), Not(Contains("Paused")));
}

TEST_F(Control, AContinueThatFailsLeavesTheJobPaused)
{
    m_Script.nPolls = 1;
    OnEvent("Progress", [&] {
        EXPECT_TRUE(Pause());
        // The fake graph reads the script at each call, so the change applies at once. A failed
        // Run leaves the fake's state at paused, and the list below has a single Continued, from
        // the second attempt.
        m_Script.hrRun = E_FAIL;
        EXPECT_FALSE(Continue());
        EXPECT_EQ(GetState(), EQTranscodeState_Paused);
        m_Script.hrRun = S_OK;
        EXPECT_TRUE(Continue());
    });

    EXPECT_EQ(Run(), EQTranscodeResult_Completed);
    EXPECT_EQ(TakeEventNames(), (CNames{"Started", "Progress", "Paused", "Continued", "Progress", "Completed"}));
}

// The poll has been told that the graph is not running, and must still find the paused flag that explains it.
TEST_F(Control, AContinueInTheMiddleOfAPollDoesNotFailTheJob)
{
    m_Script.nPolls = 1;
    // Kept outside the hook, so that the poll can return while Continue is still waiting.
    std::future<bool> continued;
    OnEvent("Progress", [&] {
        Pause();
        // The fake decides that it is not running before it notes the poll, so this hook runs
        // between the decision and the answer. The wait gives Continue the time to do damage if
        // nothing holds it back; its outcome is not checked, as a Continue that has to wait for
        // the poll is fine.
        OnCall("Poll", [&] {
            continued = OnAnotherThread([&] { return Continue(); });
            continued.wait_for(kChance);
        });
    });

    EXPECT_EQ(Run(), EQTranscodeResult_Completed);
    EXPECT_TRUE(continued.get());
}

// Pause runs on a second thread and delivers Paused there. That listener aborts the job, waits
// until the job's thread has released the graph, and then stays a little longer: Aborted must not
// arrive before it returns.
TEST_F(Control, TheClosingEventWaitsForAPausedEventThatIsUnderWay)
{
    m_Script.nPolls = SScript::kNever;
    std::promise<void> released;
    std::promise<void> closed;
    std::future<bool> paused;
    OnEvent("Progress", [&] { paused = OnAnotherThread([&] { return Pause(); }); });
    OnCall("Release", [&] { released.set_value(); });
    OnEvent("Aborted", [&] { closed.set_value(); });
    OnEvent("Paused", [&] {
        Abort();
        EXPECT_EQ(released.get_future().wait_for(kPatience), std::future_status::ready);
        // Only a failure can cut this wait short. A slow machine may hide an early closing event
        // but cannot produce a false alarm.
        EXPECT_EQ(closed.get_future().wait_for(kChance), std::future_status::timeout);
    });

    EXPECT_EQ(Run(), EQTranscodeResult_Aborted);
    EXPECT_TRUE(paused.get());
}

// Its calls reach the transcoder on other threads than the one that holds the object lock and waits for the listener.
TEST_F(Control, AListenerInASingleThreadedApartmentMayCallBack)
{
    Init();
    m_Script.nPolls = 1;
    CComPtr<IStream> pStream;
    // A raw pointer must not be used in another apartment, so the new thread gets a proxy by way
    // of the stream.
    ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IQTranscoder, m_pTranscoder, pStream.Put()), S_OK);

    OnAnotherThread([&] {
        const CComApartment apartment(COINIT_APARTMENTTHREADED);
        CComPtr<IQTranscoder> pProxy;
        // This call releases the stream, so Detach gives up the reference that pStream would
        // otherwise release again.
        ASSERT_EQ(CoGetInterfaceAndReleaseStream(pStream.Detach(), IID_IQTranscoder, pProxy.PutVoid()), S_OK);
        const CEventRecorder listener(pProxy, [&](const STranscodeEvent& event) {
            // The closing Progress asks for a pause too, yet the expected events hold a single
            // Paused.
            if (event.GetType() == EQTranscodeEvent_Progress)
                pProxy.Read(&IQTranscoder::Pause);
            else if (event.GetType() == EQTranscodeEvent_Paused)
                pProxy.Read(&IQTranscoder::Continue);
        });
        // While this call is under way the apartment still takes incoming calls, which is how the
        // events reach the listener on the same thread.
        EXPECT_EQ(RunTranscode(pProxy), EQTranscodeResult_Completed);
    }).get();

    EXPECT_EQ(TakeEventNames(), (CNames{"Started", "Progress", "Paused", "Continued", "Progress", "Completed"}));
}

// Such an apartment takes calls whenever it waits, so the Continued event cannot end before the Progress event on top.
TEST_F(Control, AListenerMayCallBackFromAnEventThatInterruptsAnother)
{
    m_Script.nPolls = SScript::kNever;
    const CHandle hAborted(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const auto takeCallsUntilAborted = [&] {
        HANDLE hEvent = hAborted.get();
        DWORD nIndex = 0;
        // In a single-threaded apartment this wait dispatches incoming COM calls, where a plain
        // wait would block the Progress event that has to end it. S_OK means that the event was
        // set; running out of patience gives another result.
        EXPECT_EQ(CoWaitForMultipleHandles(0, std::chrono::milliseconds(kPatience).count(), 1, &hEvent, &nIndex), S_OK);
    };
    CComPtr<IStream> pStream;
    ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IQTranscoder, m_pTranscoder, pStream.Put()), S_OK);

    std::future<bool> continued;
    std::promise<void> entered;
    // The first Progress pauses the job, and the next poll starts Continue on another thread. The
    // second Progress is held back until the listener has entered Continued, so that it arrives on
    // top of that event and not before it.
    OnEvent("Progress", [&] {
        Pause();
        OnCall("Poll", [&] { continued = OnAnotherThread([&] { return Continue(); }); });
        OnEvent("Progress", [&] { entered.get_future().wait_for(kPatience); });
    });
    OnAnotherThread([&] {
        const CComApartment apartment(COINIT_APARTMENTTHREADED);
        CComPtr<IQTranscoder> pProxy;
        ASSERT_EQ(CoGetInterfaceAndReleaseStream(pStream.Detach(), IID_IQTranscoder, pProxy.PutVoid()), S_OK);
        // Needs no lock: both events run on the apartment's one thread, the second nested in the
        // first.
        bool bInsideContinued = false;
        const CEventRecorder listener(pProxy, [&](const STranscodeEvent& event) {
            if (event.GetType() == EQTranscodeEvent_Continued) {
                bInsideContinued = true;
                entered.set_value();
                takeCallsUntilAborted();
                bInsideContinued = false;
            } else if (bInsideContinued && pProxy.Read(&IQTranscoder::Abort)) {
                SetEvent(hAborted.get());
            }
        });
        Init();
        EXPECT_EQ(RunTranscode(pProxy), EQTranscodeResult_Aborted);
    }).get();
    EXPECT_TRUE(continued.get());
}

// Runs jobs on one transcoder while another thread makes requests at random.
void RunHarassedJobs(const std::wstring& strInFile, const std::wstring& strOutFile, unsigned nSeed)
{
    const auto pTranscoder = CComPtr<IQTranscoder>::Create(CLSID_QTranscoder);
    // The hook asks for the state from inside every event, whichever thread delivers it.
    const CEventRecorder recorder(pTranscoder, [&](auto&) { pTranscoder.Read(&IQTranscoder::GetState); });
    std::atomic<bool> bDone = false;
    auto harasser = OnAnotherThread([&] {
        // The seed fixes the sequence of draws, though not how they fall in time.
        for (std::mt19937 random(nSeed); !bDone; Sleep(random() % 10)) {
            // Of 300 values, 0 aborts, 1 to 49 pause and the other 250 continue, so a paused job
            // is soon released and an abort stays rare.
            const unsigned nDraw = random() % 300;
            pTranscoder.Read(nDraw == 0   ? &IQTranscoder::Abort
                             : nDraw < 50 ? &IQTranscoder::Pause
                                          : &IQTranscoder::Continue);
            // Advised and unadvised in each round, so the list of listeners changes while events
            // are being sent.
            const CEventRecorder passerBy(pTranscoder);
        }
    });

    std::string strExpected;
    for (int nJob = 0; nJob < 4; ++nJob) {
        // Removed first, so that the file's presence tells of this job alone.
        DeleteFileW(strOutFile.c_str());
        EXPECT_EQ(pTranscoder->Init(MakeJob(strInFile, strOutFile, EQTranscodeOutFormat_AAC)), S_OK);
        // Stays in place if the run throws, so that a failure is not counted as a completion.
        long nResult = EQTranscodeResult_NotSupported;
        EXPECT_NO_THROW(nResult = RunTranscode(pTranscoder));
        EXPECT_EQ(PathExists(strOutFile), nResult == EQTranscodeResult_Completed);
        EXPECT_EQ(pTranscoder.Read(&IQTranscoder::GetState), EQTranscodeState_Idle);
        strExpected += nResult == EQTranscodeResult_Completed ? "Started Completed " : "Started Aborted ";
    }
    // The other thread must be finished before the events are read, and before the locals that it
    // refers to go away.
    bDone = true;
    harasser.get();

    // Started, Progress, Completed becomes "Started Completed ". The events in between are not
    // added but may come only while the text ends in "Started ", that is, while a job is open.
    std::string strSeen;
    for (const STranscodeEvent& event : recorder.GetEvents()) {
        const std::string strName = event.GetName();
        if (strName == "Progress" || strName == "Paused" || strName == "Continued")
            EXPECT_THAT(strSeen, EndsWith("Started ")) << strName << " outside a job";
        else
            strSeen += strName + " ";
    }
    EXPECT_EQ(strSeen, strExpected);
}

TEST_F(Control, EightTranscodersSurviveRandomRequests)
{
    m_Script.nPolls = 1;
    const std::wstring strInFile = m_Directory.Write(L"in.wma");
    std::vector<std::future<void>> hosts;
    // The number is captured by value because the loop moves on. It serves as seed and as name of
    // the output file, so the hosts share only the input, the script and the fakes.
    for (unsigned n = 0; n < 8; ++n)
        hosts.push_back(OnAnotherThread([&, n] { RunHarassedJobs(strInFile, m_Directory / std::to_wstring(n), n); }));
    for (auto& host : hosts)
        host.get();
}

} // namespace
