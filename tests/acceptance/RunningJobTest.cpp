// Progress, control requests and failures of jobs that really run, for both vendors.
#include "tests/acceptance/support/Clip.h"
#include "tests/acceptance/support/Driver.h"
#include "tests/acceptance/support/Judge.h"
#include "tests/acceptance/support/Media.h"

#include <gmock/gmock.h>

namespace {

using testing::Contains;
using testing::EndsWith;

constexpr long kMoveFailed = 2008;
constexpr long kGraphExecutionError = 60005;
constexpr long kSharingViolation = 60008;
constexpr int kPausedState = 4;
constexpr char kOldContent[] = "what the user had at the output path";

const SClip kVideo = {"mp4", "-c:v libx264 -c:a aac -movflags faststart"};
const SClip kAudio = {"m4a", "-c:a aac -movflags faststart"};

// Two hours, so that no machine is through with it before a test aborts the job.
constexpr int kEndlessRepeats = 1800;
const SClip kLightVideo = {"mp4", "-c:v libx264 -b:v 10k -c:a aac -b:a 16k", 160, 120};
const SClip kLightAudio = {"mp3", "-c:a libmp3lame -b:a 32k"};

// The output path holds old content before each test starts, so a job that fails or is aborted can
// be checked for having left it as it was.
class RunningJob : public testing::TestWithParam<SMachine> {
protected:
    void SetUp() override { WriteFile(m_Output, kOldContent); }

    SJob MakeEndlessJob(EFormat eFormat, const std::string& strOptions) const
    {
        // The enumerators' order decides here: the video formats run up to 10 and AAC is 11. The
        // picture formats come after AAC and would get the sound clip, so this helper suits video
        // and sound formats only.
        return {RepeatClip(eFormat < AAC ? kLightVideo : kLightAudio, kEndlessRepeats), m_Output, eFormat,
                Split(strOptions)};
    }

    // Runs a job that must leave the output path alone, and the transcoder fit for the next job.
    SReport RunUnfinished(const SJob& job, const CArguments& launcher = {}) const
    {
        // Both jobs go to one driver process, so the second one meets whatever state the first
        // left behind. Its report comes second, and the caller gets the first.
        const SJob next = {MakeClip(kAudio), m_Scratch / "next.m4a", AAC_64};
        const std::vector<SReport> reports =
            RunDriver(ToSteps(job) + ToSteps(next), GetParam(), m_Temp.GetPath(), launcher);
        // Comparing inside EXPECT_TRUE keeps the bytes of a whole media file out of the failure
        // message.
        EXPECT_TRUE(ReadFile(m_Output) == kOldContent) << reports.at(0);
        EXPECT_EQ(reports.at(1).strResult, "Completed") << reports.at(1);
        return reports.at(0);
    }

    fs::path Write(const std::string& strName, const std::string& strBytes) const
    {
        WriteFile(m_Scratch / strName, strBytes);
        return m_Scratch / strName;
    }

    CScratch m_Scratch;
    CScratch m_Temp;
    // Members are initialized in the order of their declaration, so this one must stay below
    // m_Scratch.
    fs::path m_Output = m_Scratch / "out.mp4";
};

std::vector<CFields> GetProgress(const SReport& report)
{
    std::vector<CFields> events = report.events;
    std::erase_if(events, [](const CFields& event) { return event.Text("name") != "Progress"; });
    return events;
}

// The positions come from the two encoders, from the multiplexer or from the graph, by vendor and by the streams.
TEST_P(RunningJob, ProgressRisesFromPollToPoll)
{
    // MakeEndlessJob splits its text at spaces, so the script must hold none. The space in "
    // audio=0,0" makes that a second option of the job.
    const std::string strScript = "on=Progress,advance,advance,abort";
    for (const SJob& job :
         {MakeEndlessJob(MPEG4_QVGA_30_768_AVC, strScript), MakeEndlessJob(MPEG4_QVGA_15_384, strScript + " audio=0,0"),
          MakeEndlessJob(AAC_128, strScript)}) {
        const SReport report = RunJob(job, GetParam());
        SCOPED_TRACE(report);
        EXPECT_EQ(report.GetStory(), "Started Progress Aborted");

        const std::vector<CFields> progress = GetProgress(report);
        // An assertion that ends the test, because back() below needs at least one event. Three
        // events give two distances to compare.
        ASSERT_GE(progress.size(), 3);
        for (size_t n = 1; n < progress.size(); ++n) {
            EXPECT_GE(progress[n].Number("Done"), progress[n - 1].Number("Done"));
            EXPECT_GE(progress[n].Number("TimeStamp") - progress[n - 1].Number("TimeStamp"), 950);
        }
        EXPECT_LT(progress.back().Number("Done"), progress.back().Number("Total"));
        // The probed duration is in seconds, so the factor of 1000 makes Total a count of
        // milliseconds: about 7,200,000 for 1800 rounds of a clip of 4 seconds.
        EXPECT_NEAR(progress.back().Number("Total"), Probe(job.input).format.Number("duration") * 1000, 150);
    }
}

TEST_P(RunningJob, UsesNoProcessorWhilePaused)
{
    const SReport report =
        RunJob(MakeEndlessJob(MPEG4_QVGA_30_768_AVC, "on=Progress,pause,hold,continue,advance,abort"), GetParam());
    SCOPED_TRACE(report);
    // The story must be right before the actions are looked at: index 1 is the hold, since pause
    // is the action before it.
    ASSERT_EQ(report.GetStory(), "Started Progress Paused Continued Progress Aborted");
    const CFields& hold = report.actions.at(1);
    EXPECT_EQ(hold.Number("state"), kPausedState);
    EXPECT_LE(hold.Number("cpu_ms"), 30);
}

TEST_P(RunningJob, ContinuesToTheSameResult)
{
    // MPEG-4, because the output of a threaded H.264 encoder may differ from run to run.
    const SJob plain = {RepeatClip(kVideo, 5), m_Scratch / "plain.mp4", MPEG4_QVGA_15_384};
    const SJob paused = {plain.input, m_Output, plain.nFormat, {"on=Progress,pause,hold,continue"}};
    // Both jobs run in one process, the plain one first. Only the paused one's report is kept,
    // because a plain output that is absent or broken makes RunCleanly throw below.
    const SReport report = RunJobs({plain, paused}, GetParam()).at(1);
    ASSERT_EQ(report.GetStory(), "Started Progress Paused Continued Progress Completed") << report;

    // framecrc decodes the stream and prints a checksum for each frame, so differences in the
    // container's own data do not count, while a changed, lost or shifted frame does.
    const auto hashFrames = [](const fs::path& path, const std::string& strStream) {
        return RunCleanly({"ffmpeg", "-v", "error", "-i", path, "-map", strStream, "-f", "framecrc", "-"});
    };
    EXPECT_TRUE(hashFrames(paused.output, "0:v") == hashFrames(plain.output, "0:v"));
    EXPECT_TRUE(hashFrames(paused.output, "0:a") == hashFrames(plain.output, "0:a"));
}

TEST_P(RunningJob, AbortEndsItAtTheNextPoll)
{
    const SReport running = RunUnfinished(MakeEndlessJob(MPEG4_QVGA_30_768_AVC, "on=Progress,abort"));
    EXPECT_EQ(running.strResult, "Aborted");
    EXPECT_EQ(running.GetStory(), "Started Progress Aborted");
    // A single event means that no further progress was reported once the abort had been
    // requested.
    EXPECT_EQ(GetProgress(running).size(), 1);

    // Here the abort meets a job at rest. The story must go from Paused straight to Aborted,
    // without a Continued between them.
    const SReport paused = RunUnfinished(MakeEndlessJob(MPEG4_QVGA_30_768_AVC, "on=Progress,pause,abort"));
    EXPECT_EQ(paused.strResult, "Aborted");
    EXPECT_EQ(paused.GetStory(), "Started Progress Paused Aborted");
}

TEST_P(RunningJob, FailsOnAFileThatEndsBeforeItSays)
{
    const std::pair<SClip, EFormat> cases[] = {
        {kVideo, MPEG4},
        {kAudio, AAC},
        {{"avi", "-c:v mpeg4 -c:a libmp3lame"}, MPEG4},
        {{"wma", "-c:a wmav2"}, AAC},
    };
    std::vector<SJob> jobs;
    for (const auto& [clip, eFormat] : cases) {
        // The first two thirds are kept. With +faststart the index of the MP4 and M4A clips stands
        // in front of the media data, so it survives the cut and still promises the full length.
        const std::string strWhole = ReadFile(MakeClip(clip));
        jobs.push_back(
            {Write("cut." + clip.strExtension, strWhole.substr(0, strWhole.size() * 2 / 3)), m_Output, eFormat});
    }
    for (const SReport& report : RunJobs(jobs, GetParam())) {
        // Only the end of the story is fixed, as Progress events may or may not come before the
        // error.
        EXPECT_THAT(report.GetStory(), EndsWith("Error")) << report;
        EXPECT_THAT(report.errorCodes, Contains(kGraphExecutionError)) << report;
    }
    EXPECT_TRUE(ReadFile(m_Output) == kOldContent);
}

TEST_P(RunningJob, RefusesWhatIsNoMediaAndFollowsNoReference)
{
    // Without +faststart ffmpeg writes the index behind the media data, so the first half of this
    // file has none.
    const std::string strIndexLast = ReadFile(MakeClip({"mp4", "-c:v mpeg4 -c:a aac"}));
    // The file that the lists name does exist beside them and can be converted. A transcoder that
    // followed the reference would complete the job, and the test would notice.
    fs::copy_file(MakeClip(kVideo), m_Scratch / "other.mp4");
    const std::string strList = "ffconcat version 1.0\nfile other.mp4\n";
    const std::string strPlaylist = "#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4,\nother.mp4\n#EXT-X-ENDLIST\n";

    const std::vector<SJob> jobs = {
        {Write("no-index.mp4", strIndexLast.substr(0, strIndexLast.size() / 2)), m_Output, MPEG4},
        {Write("empty.mpg", ""), m_Output, MPEG4},
        {Write("list.mp4", strList), m_Output, MPEG4},
        {Write("list.avi", strList), m_Output, MPEG4},
        {Write("playlist.wmv", strPlaylist), m_Output, MPEG4},
        {Write("playlist.mp3", strPlaylist), m_Output, AAC},
    };
    for (const SReport& report : RunJobs(jobs, GetParam())) {
        EXPECT_EQ(report.strResult, "NotSupported") << report;
        EXPECT_EQ(report.GetStory(), "Started Error") << report;
    }
    EXPECT_TRUE(ReadFile(m_Output) == kOldContent);
}

TEST_P(RunningJob, FailsWhenAWriteFails)
{
    // This also starts Wine's server, which must not inherit the limit below.
    const SJob job = {MakeClip(kVideo), m_Output, MPEG4_QVGA_15_384};
    // The unlimited run gives the size from which the limits are derived. For a result of 200,000
    // bytes they would be 100,000 and 199,500.
    const fs::path whole = m_Scratch / "whole.mp4";
    ASSERT_EQ(RunJob({job.input, whole, job.nFormat}, GetParam()).strResult, "Completed");

    // The disk fills up in mid-stream, or only while the index is written.
    for (const auto nRoom : {fs::file_size(whole) / 2, fs::file_size(whole) - 500}) {
        // A process that exceeds its file size limit gets SIGXFSZ, which would kill it. With the
        // signal ignored, the write fails with an error that the program can report. Both settings
        // are inherited by the programs started after them.
        const SReport report =
            RunUnfinished(job, Split("env --ignore-signal=XFSZ prlimit --fsize=" + std::to_string(nRoom)));
        EXPECT_THAT(report.GetStory(), EndsWith("Error")) << report;
        EXPECT_THAT(report.errorCodes, Contains(kGraphExecutionError)) << report;
    }
}

TEST_P(RunningJob, ReportsAWorkTargetThatIsHeldOpen)
{
    // IsSupported fixes the work target's name before the file is there.
    const SReport report =
        RunUnfinished({MakeClip(kVideo), m_Output, MPEG4, {"ask", "lock=" + ToWindowsPath(m_Temp / "out.mp4")}});
    EXPECT_EQ(report.GetStory(), "Started Error") << report;
    EXPECT_THAT(report.errorCodes, Contains(kSharingViolation)) << report;
}

TEST_P(RunningJob, TakesAnyFileNameAndNeverSpoilsItsInput)
{
    // The name mixes a space, a percent sign, a hash, letters outside ASCII and an extension in
    // capitals. The percent sign also matters to the driver's output, where it introduces an
    // escape.
    const std::string strName = "Größe 100% 動画 #1.M4A";
    const std::string strInput = ReadFile(MakeClip(kAudio));
    // Nothing here creates "new folder", so the job can complete only if the directory is made on
    // the way.
    const SJob elsewhere = {Write(strName, strInput), m_Scratch / "new folder" / strName, AAC_64};
    const SJob inPlace = {elsewhere.input, elsewhere.input, AAC_64};
    const std::vector<SReport> reports = RunJobs({elsewhere, inPlace}, GetParam());
    ASSERT_EQ(reports.at(0).strResult, "Completed") << reports.at(0);
    Judge(elsewhere.output, std::nullopt, {1, 2, 64000});

    // The graph still has the input open when the result is to take its place.
    EXPECT_THAT(reports.at(1).errorCodes, Contains(kMoveFailed)) << reports.at(1);
    EXPECT_TRUE(ReadFile(inPlace.input) == strInput);
}

// The machines are listed when the tests are registered: four where the kernel runs 32-bit
// programs, otherwise two. Their printed form becomes part of the test's name.
INSTANTIATE_TEST_SUITE_P(Vendors, RunningJob, testing::ValuesIn(AtBothWidths(kBothVendors)),
                         testing::PrintToStringParamName());

} // namespace
