// Taking a job, trying it, and its road from Started to the closing event.
#include "qtranscoder/QTranscodeErrors.h"
#include "tests/windows/support/LogCapture.h"
#include "tests/windows/transcoder/TranscoderFixture.h"

using namespace testing;

namespace {

using Road = CTranscoderFixture;

constexpr int kFileNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

// Keeps each property's name and variant type in the event's own order and leaves out the values,
// so that a test can pin an event's shape.
std::vector<std::pair<std::wstring, VARTYPE>> LayoutOf(const STranscodeEvent& event)
{
    std::vector<std::pair<std::wstring, VARTYPE>> layout;
    layout.reserve(event.properties.size());
    for (const SItemProperty& property : event.properties)
        layout.emplace_back(property.strName, property.value.vt);
    return layout;
}

// Reads the BSTR without looking at the variant's type, so it is for properties that hold text; a
// null BSTR cannot be made into a string.
std::wstring TextOf(const STranscodeEvent& event, const wchar_t* pszName)
{
    return event.Get(pszName).bstrVal;
}

TEST_F(Road, ACompletedJobIsAnnouncedAndMovedIntoNewDirectories)
{
    m_strOutFile = m_Directory / L"a\\b\\out.m4a";
    // Checked inside the closing event: the file must be in place by the time a listener hears of
    // it, which a look after Run could not tell.
    OnEvent("Completed", [&] { EXPECT_EQ(ReadFileBytes(m_strOutFile), "result"); });

    EXPECT_EQ(Run(), EQTranscodeResult_Completed);

    EXPECT_THAT(m_Temp.List(), Not(Contains(L"out.m4a")));
    // The script's nPolls is 0, so the first poll already gives the end and Poll is noted once.
    EXPECT_EQ(m_Fakes.TakeCalls(), (CNames{"Load", "Run", "Poll", "Stop", "Release"}));
    const auto events = TakeEvents();
    ASSERT_EQ(events.size(), 3U);
    EXPECT_THAT(LayoutOf(events[1]),
                ElementsAre(Pair(L"Type", VT_I4), Pair(L"Done", VT_I8), Pair(L"Total", VT_I8), Pair(L"InFile", VT_BSTR),
                            Pair(L"OutFile", VT_BSTR), Pair(L"OutFormat", VT_I4), Pair(L"TimeStamp", VT_UI4)));
    for (const STranscodeEvent& event : events) {
        EXPECT_EQ(TextOf(event, L"InFile"), m_Directory / L"in.wma");
        EXPECT_EQ(TextOf(event, L"OutFile"), m_strOutFile);
        EXPECT_EQ(event.Get(L"OutFormat").lVal, EQTranscodeOutFormat_AAC_128);
        // Run blocks this thread until the job is over, and the events must be raised on it.
        EXPECT_EQ(event.nThreadId, GetCurrentThreadId());
    }
}

TEST_F(Road, ARunThatWritesNoFileFailsAndLeavesTheOutputAlone)
{
    WriteFileBytes(m_strOutFile, "precious");
    m_Script.bWritesOutput = false;

    const SErrorRecord record = RunToFailure();

    EXPECT_EQ(record.First().nCode, kFileNotFound);
    EXPECT_EQ(ReadFileBytes(m_strOutFile), "precious");
    const STranscodeEvent closing = TakeEvents().back();
    ASSERT_EQ(closing.GetName(), "Error");
    EXPECT_EQ(closing.properties.at(4).strName, L"ErrorDescription");
    // The event is raised while the error is still on its way out, so the record inside it lacks
    // the two outermost functions. With these appended it must equal the record that the caller
    // gets.
    auto functions = ParseRecord(TextOf(closing, L"ErrorDescription")).Functions();
    functions.insert(functions.end(), {L"CQTranscoder::TranscodeImpl", L"CQTranscoder::Transcode"});
    EXPECT_EQ(record.Functions(), functions);

    ExpectUsable();
    EXPECT_EQ(ReadFileBytes(m_strOutFile), "result");
}

TEST_F(Road, AnOutputInTheTemporaryDirectoryIsWrittenByACompletedJobOnly)
{
    std::wstring strFormerDirectory(MAX_PATH, L'\0');
    GetCurrentDirectoryW(MAX_PATH, strFormerDirectory.data());
    SetCurrentDirectoryW(m_Temp.GetPath().c_str());

    // The bare name is resolved against the current directory, which is now the temporary one, so
    // both forms name a place beside the work files.
    for (const std::wstring& strOutFile : {m_Temp / L"full.m4a", std::wstring(L"bare.m4a")}) {
        m_strOutFile = strOutFile;
        OnEvent("Started", [&] { Abort(); });
        EXPECT_EQ(Run(), EQTranscodeResult_Aborted);
        EXPECT_FALSE(PathExists(strOutFile));

        // An action is used up by its first event, so this second run is not aborted.
        EXPECT_NO_THROW(Run());
        EXPECT_TRUE(PathExists(strOutFile));
    }
    // The current directory belongs to the whole process, and Windows does not remove a directory
    // that is in use as one.
    SetCurrentDirectoryW(strFormerDirectory.c_str());
}

TEST_F(Road, WithoutAJobOrItsInputNothingStarts)
{
    // Expects the same error from both calls that need a job, the given state afterwards and no
    // event, not even Started.
    const auto expectRefusal = [&](int nCode, long nState) {
        VARIANT_BOOL bSupported = VARIANT_FALSE;
        long nResult = 0;
        EXPECT_EQ(RecordOfCall(m_pTranscoder->IsSupported(&bSupported)).First().nCode, nCode);
        EXPECT_EQ(RecordOfCall(m_pTranscoder->Transcode(MissingArgument(), &nResult)).First().nCode, nCode);
        EXPECT_EQ(GetState(), nState);
        // The operators stop at the first true, so false means that all three were refused.
        EXPECT_FALSE(Pause() || Continue() || Abort());
        EXPECT_THAT(TakeEvents(), IsEmpty());
    };
    expectRefusal(EQError_NotInitialised, EQTranscodeState_Uninitialized);

    EXPECT_EQ(m_pTranscoder->Init(nullptr), E_KLIB_EXCEPTION);
    expectRefusal(EQError_NotInitialised, EQTranscodeState_Uninitialized);

    // Built by hand because the fixture's Init would write the input file. The transcoder takes
    // the job and is idle; the missing input shows only when the job is tried.
    m_pTranscoder->Init(MakeJob(m_Directory / L"missing.wma", m_strOutFile, EQTranscodeOutFormat_AAC));
    expectRefusal(kFileNotFound, EQTranscodeState_Idle);
}

TEST_F(Road, ABusyTranscoderRefusesOtherWorkUntilTheClosingEvent)
{
    OnEvent("Started", [&] {
        const auto pOther = MakeJob(m_Directory.Write(L"other.wma"), m_Directory / L"other.m4a", 11);
        VARIANT_BOOL bSupported = VARIANT_FALSE;
        long nResult = 0;
        EXPECT_EQ(RecordOfCall(m_pTranscoder->Init(pOther)).First().strDescription, L"Transcoder is busy.");
        EXPECT_EQ(RecordOfCall(m_pTranscoder->IsSupported(&bSupported)).First().nCode, EQError_Busy);
        EXPECT_EQ(RecordOfCall(m_pTranscoder->Transcode(MissingArgument(), &nResult)).First().nCode, EQError_Busy);
    });
    // By the closing event the transcoder is free again, so a listener may start the next run from
    // within it. The job is still the first one, since Init was refused. The action is removed
    // before it runs, so the inner Completed does not start a third run.
    OnEvent("Completed", [&] { EXPECT_EQ(RunTranscode(m_pTranscoder), EQTranscodeResult_Completed); });

    EXPECT_EQ(Run(), EQTranscodeResult_Completed);

    EXPECT_EQ(TakeEventNames(), (CNames{"Started", "Progress", "Completed", "Started", "Progress", "Completed"}));
    EXPECT_THAT(m_Directory.List(), ElementsAre(L"in.wma", L"other.wma", L"out.m4a"));
}

TEST_F(Road, AJobThatCannotBePreparedIsNotSupported)
{
    const struct {
        const wchar_t* pszInput;
        unsigned long nFormat;
        const wchar_t* pszVendor = kVendorDicas;
        HRESULT hrLoad = S_OK;
    } cases[] = {
        {L"in.wma", EQTranscodeOutFormat_Unspecified},
        {L"in.wma", 25},
        {L"in.wma", EQTranscodeOutFormat_PNG},
        {L"in.tif", EQTranscodeOutFormat_JPG},
        {L"in.mp3", EQTranscodeOutFormat_MPEG4},
        {L"in.avi", EQTranscodeOutFormat_AAC, kVendorAricent},
        {L"in.wma", EQTranscodeOutFormat_AAC, kVendorDicas, VFW_E_INVALID_FILE_FORMAT},
        {L"in.wma", EQTranscodeOutFormat_AAC, L""},
        {L"in.wma", EQTranscodeOutFormat_MPEG4, L""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(&row - cases);
        m_Script.strVendor = row.pszVendor;
        m_Script.hrLoad = row.hrLoad;
        Init(row.pszInput, row.nFormat);

        EXPECT_FALSE(IsSupported());
        EXPECT_EQ(RunTranscode(m_pTranscoder), EQTranscodeResult_NotSupported);

        const auto events = TakeEvents();
        ASSERT_EQ(events.size(), 2U);
        EXPECT_EQ(events[1].GetName(), "Error");
        // An unsupported job ends with a result and not with a failed call, so its Error event
        // carries no record.
        EXPECT_EQ(events[1].Get(L"ErrorDescription").vt, VT_EMPTY);
        EXPECT_THAT(m_Fakes.TakeCalls(), Not(Contains("Run")));
    }
    ExpectUsable();
}

TEST_F(Road, IsSupportedBuildsAGraphAndDropsItUnrun)
{
    for (const wchar_t* pszVendor : {kVendorDicas, kVendorAricent}) {
        m_Script.strVendor = pszVendor;
        Init(L"in.WMA");
        EXPECT_TRUE(IsSupported());
        EXPECT_EQ(m_Fakes.TakeCalls(), (CNames{"Load", "Release"}));
    }
    // For this picture no filter graph is built, so the fake notes no call.
    Init(L"in.gif", EQTranscodeOutFormat_JPG);
    EXPECT_TRUE(IsSupported());
    EXPECT_THAT(m_Fakes.TakeCalls(), IsEmpty());
    EXPECT_THAT(TakeEvents(), IsEmpty());
}

TEST_F(Road, AGraphManagerThatCannotBeCreatedIsAnError)
{
    m_Script.hrCreateGraph = REGDB_E_CLASSNOTREG;
    EXPECT_EQ(RunToFailure().First().nCode, REGDB_E_CLASSNOTREG);
    EXPECT_EQ(TakeEventNames(), (CNames{"Started", "Error"}));

    // The script still refuses the graph. That is an error and not the answer "no", so IsSupported
    // fails too, with a record of its own.
    VARIANT_BOOL bSupported = VARIANT_FALSE;
    EXPECT_THAT(RecordOfCall(m_pTranscoder->IsSupported(&bSupported)).Functions(),
                Contains(L"CQTranscoder::IsSupportedImpl").Times(2));
    ExpectUsable();
}

TEST_F(Road, AJobDoesNotStartWhileIsSupportedHoldsItsGraph)
{
    // Must outlive the action: the destructor of a future from std::async waits for its thread,
    // and during the action that thread is itself waiting for the graph that IsSupported holds.
    std::future<long> job;
    OnCall("Load", [&] {
        job = OnAnotherThread([&] { return RunTranscode(m_pTranscoder); });
        // get() would not return here, for the job cannot go on until IsSupported lets go of its
        // graph.
        job.wait_for(kChance);
        EXPECT_THAT(TakeEvents(), IsEmpty());
    });
    Init();

    EXPECT_TRUE(IsSupported());

    EXPECT_EQ(job.get(), EQTranscodeResult_Completed);
    // The first Release comes before the second Load, so the two graphs did not overlap.
    EXPECT_EQ(m_Fakes.TakeCalls(), (CNames{"Load", "Release", "Load", "Run", "Poll", "Stop", "Release"}));
}

TEST_F(Road, TheClosingEventNamesItsOwnJobThoughTheNextIsAlreadySet)
{
    const CFakeClass items = InterceptEventItems([&](int nEvent) {
        // Started is item 1, the progress 2 and Completed 3, so the next job is set while the
        // closing event is being built.
        if (nEvent == 3)
            Init(L"next.wma");
        return S_OK;
    });

    Run();

    const STranscodeEvent closing = TakeEvents().at(2);
    EXPECT_EQ(closing.GetName(), "Completed");
    EXPECT_EQ(TextOf(closing, L"InFile"), m_Directory / L"in.wma");
}

TEST_F(Road, GetItemHandsOutACopyOfTheJob)
{
    const auto getJob = [&] { return m_pTranscoder.Read(&IQTranscoder::GetItem).As<IQTranscodeItemInt>(); };
    EXPECT_EQ(getJob().Get(), nullptr);

    Init();
    getJob()->put_Format(EQTranscodeOutFormat_GIF);

    EXPECT_EQ(getJob().Read(&IQTranscodeItemInt::get_Format), EQTranscodeOutFormat_AAC_128);
    EXPECT_STREQ(getJob().Read(&IQTranscodeItemInt::get_OutFile), m_strOutFile.c_str());
    EXPECT_EQ(RecordOfCall(m_pTranscoder->GetItem(nullptr)).First().nCode, EKError_Unhandled);
}

TEST_F(Road, OutputFormatsHaveAnExtensionAndAMimeType)
{
    // Info 0 is the extension and 1 the MIME type. An unknown format or info still answers S_OK
    // and leaves the variant empty, which becomes "-".
    const auto ask = [&](long nFormat, long nInfo) -> std::wstring {
        _variant_t varInfo;
        EXPECT_EQ(m_pTranscoder->GetOutputFormatInfo(nFormat, nInfo, &varInfo), S_OK);
        return varInfo.vt == VT_EMPTY ? L"-" : varInfo.bstrVal;
    };
    const std::map<std::wstring, std::vector<long>> expected = {
        {L".mp4 video/mp4", {1, 2, 3, 4, 5, 9, 10}},
        {L".m4a audio/mp4", {11, 12, 13, 14}},
        {L".jpg image/jpeg", {15}},
        {L".bmp image/bmp", {16}},
        {L".png image/png", {17}},
        {L".gif image/gif", {18}},
        {L"- -", {0, 6, 7, 8, 19, 20, 21, 22, 23, 24, 25}},
    };
    // Turned round, from answer to formats: 15 answers ".jpg" and "image/jpeg" and so lands under
    // ".jpg image/jpeg". As all of 0 to 25 are asked, a format with a wrong answer is missing from
    // its list and shows up in another.
    std::map<std::wstring, std::vector<long>> answers;
    for (long nFormat = 0; nFormat <= 25; ++nFormat)
        answers[ask(nFormat, 0) + L" " + ask(nFormat, 1)].push_back(nFormat);

    EXPECT_EQ(answers, expected);
    EXPECT_EQ(ask(EQTranscodeOutFormat_PNG, 2), L"-");
}

TEST_F(Road, AJobLeavesItsTraceInTheLog)
{
    m_Script.strVendor = kVendorAricent;
    const CLogCapture log;

    Run();

    std::wstring strTrace;
    for (const std::wstring& strLine : log.Lines()) {
        // Keeps what follows the last colon, so "CQTranscoder::Init" adds "Init ".
        if (strLine.starts_with(L"CQTranscoder::"))
            strTrace += strLine.substr(strLine.rfind(L':') + 1) + L" ";
    }
    EXPECT_EQ(strTrace, L"Init GetCodecName TranscodeImpl Prepare CreateGraph BuildAACGraph Execute GetDuration "
                        L"RunGraph StopGraph ReleaseGraph ");
}

} // namespace
