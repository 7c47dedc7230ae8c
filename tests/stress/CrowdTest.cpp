// Eight transcoders side by side in one process (tests/stress/crowd), over real jobs of every kind, while other threads
// pause, continue, abort, query, advise and unadvise at random. What must hold: the crowd never stops moving; each job
// that started hears exactly one closing event, last; what completed decodes and has the right streams and size; an
// aborted or failed job leaves its output path as it was; and handles and memory do not grow from job to job.
#include "tests/acceptance/support/Clip.h"
#include "tests/acceptance/support/Driver.h"
#include "tests/acceptance/support/Media.h"

#include <gmock/gmock.h>

#include <chrono>
#include <iostream>
#include <random>
#include <span>

namespace {

using testing::AnyOf;
using testing::Eq;
using testing::HasSubstr;
using namespace std::string_literals;

constexpr char kOldContent[] = "what the user had at the output path";
constexpr double kLengthTolerance = 0.3;

// From a quiet moment after the warm-up to the quiet moment at the end. A leak of one handle or of a frame's worth of
// memory a job would pass these by far.
constexpr int kMostHandleRise = 40;
constexpr double kMostPrivateRise = 24 << 20;

struct SExpected {
    std::string strCodec; // of the picture
    int nWidth = 0;
    int nHeight = 0;
    int nAudioStreams = 0;
};

struct SKind {
    std::string strName;
    std::function<fs::path()> input;
    EFormat eFormat;
    CArguments options = {};
    std::optional<SExpected> expected = {}; // none for an input that must not complete
};

auto Clip(const SClip& clip)
{
    return [=] { return MakeClip(clip); };
}

auto Picture(const std::string& strExtension, const std::string& strFilter = "null")
{
    return [=] {
        return FfmpegFixture("crowd." + strExtension,
                             Split("-f lavfi -i testsrc2=s=202x102:d=1," + strFilter + " -frames:v 1 -q:v 2"));
    };
}

// The input cut short, in a scratch directory of the caller's.
auto Cut(const std::function<fs::path()>& whole, const fs::path& directory)
{
    return [=] {
        const fs::path input = whole();
        fs::path cut = directory / ("cut" + input.extension().string());
        if (!fs::exists(cut)) {
            const std::string strBytes = ReadFile(input);
            WriteFile(cut, strBytes.substr(0, strBytes.size() * 2 / 3));
        }
        return cut;
    };
}

// clang-format off
std::vector<SKind> MakeKinds(const fs::path& directory)
{
    const SExpected aac = {"", 0, 0, 1};
    return {
        {"H264ToMpeg4", Clip({"mp4", kH264}), MPEG4_QVGA_15_384, {}, {{"mpeg4", 320, 240, 1}}},
        {"Mpeg1ToQcif", Clip({"mpg", "-c:v mpeg1video -c:a mp2"}), MPEG4_QCIF_15_192, {}, {{"mpeg4", 176, 132, 1}}},
        {"Mpeg2ToH264", Clip({"mpeg", "-c:v mpeg2video -bf 2 -c:a mp2 -f vob"}), MPEG4_QVGA_15_384_AVC, {}, {{"h264", 320, 240, 1}}},
        {"AviToH264", Clip({"avi", "-c:v mpeg4 -c:a libmp3lame"}), MPEG4_QVGA_30_768_AVC, {}, {{"h264", 320, 240, 1}}},
        {"WmvToMpeg4", Clip({"wmv", "-c:v wmv2 -c:a wmav2"}), MPEG4, {}, {{"mpeg4", 400, 300, 1}}},
        {"ThreeGpToH264", Clip(kPhoneClip), MPEG4_AVC, {"video=176,144,25,150000"}, {{"h264", 176, 144, 1}}},
        {"Mp3ToAac", Clip({"mp3", "-c:a libmp3lame"}), AAC_128, {}, aac},
        {"WavToAac", Clip({"wav", "-c:a pcm_s16le"}), AAC_192, {}, aac},
        {"M4aToAac", Clip({"m4a", "-c:a aac"}), AAC, {}, aac},
        {"WmaToAac", Clip({"wma", "-c:a wmav2"}), AAC_64, {}, aac},
        {"AmrToAac", Clip({.strExtension = "amr", .strCodecs = "-c:a amr", .nSampleRate = 8000, .nChannels = 1}), AAC_64, {}, aac},
        {"Mp4ToAac", Clip({"mp4", kH264}), AAC_64, {}, aac},
        {"PngToJpg", Picture("png"), JPG, {"image=128,128"}, {{"mjpeg", 128, 64}}},
        {"JpgToPng", Picture("jpg"), PNG, {}, {{"png", 202, 102}}},
        {"BmpToGif", Picture("bmp"), GIF, {"image=128,128"}, {{"gif", 128, 64}}},
        {"GifToBmp", Picture("gif", "split[a][b];[a]palettegen[p];[b][p]paletteuse"), BMP, {"image=128,128"}, {{"bmp", 128, 64}}},
        {"CutMp4", Cut(Clip({"mp4", kH264}), directory), MPEG4_QVGA_15_384},
        {"CutPng", Cut(Picture("png"), directory), PNG},
        {"EmptyMpeg", [=] { WriteFile(directory / "empty.mpg", ""); return directory / "empty.mpg"; }, MPEG4},
    };
}
// clang-format on

struct SCrowdJob {
    const SKind* pKind;
    SJob job;
    bool bOutputWasThere;
};

std::string GetExtension(EFormat eFormat)
{
    const std::map<EFormat, std::string> images = {{JPG, ".jpg"}, {BMP, ".bmp"}, {PNG, ".png"}, {GIF, ".gif"}};
    return eFormat < AAC ? ".mp4" : eFormat < JPG ? ".m4a" : images.at(eFormat);
}

// Every kind in turn, in an order that the seed fixes. Half the output paths hold a file of the user's.
std::vector<SCrowdJob> PlanJobs(const std::vector<SKind>& kinds, size_t nJobs, const fs::path& directory)
{
    std::vector<SCrowdJob> jobs;
    for (size_t n = 0; n < nJobs; ++n) {
        const SKind& kind = kinds[n % kinds.size()];
        const std::string strExtension = GetExtension(kind.eFormat);
        jobs.push_back({&kind,
                        {{}, directory / ("out" + std::to_string(n) + strExtension), kind.eFormat, kind.options},
                        n % 2 == 0});
    }
    std::ranges::shuffle(jobs, std::mt19937(1));
    for (SCrowdJob& job : jobs) {
        job.job.input = job.pKind->input();
        if (job.bOutputWasThere)
            WriteFile(job.job.output, kOldContent);
    }
    return jobs;
}

void JudgeOutput(const fs::path& output, EFormat eFormat, const SExpected& expected)
{
    const SProbe probe = Probe(output);
    DecodeFully(output);
    if (eFormat >= JPG) {
        ASSERT_EQ(probe.video.size(), 1);
        EXPECT_EQ(probe.video[0].Text("codec_name"), expected.strCodec);
    } else {
        EXPECT_THAT(probe.format.Text("format_name"), HasSubstr("mp4"));
        EXPECT_NEAR(probe.format.Number("duration"), kClipSeconds, kLengthTolerance);
        ASSERT_EQ(probe.video.size(), expected.strCodec.empty() ? 0 : 1);
        ASSERT_EQ(probe.audio.size(), expected.nAudioStreams);
        for (const CFields& stream : probe.audio)
            EXPECT_EQ(stream.Text("codec_name"), "aac");
        if (probe.video.empty())
            return;
        EXPECT_EQ(probe.video[0].Text("codec_name"), expected.strCodec);
    }
    EXPECT_EQ(probe.video[0].Number("width"), expected.nWidth);
    EXPECT_EQ(probe.video[0].Number("height"), expected.nHeight);
}

// The closing event that each result comes with.
std::string GetClosing(const std::string& strResult)
{
    return strResult == "Completed" || strResult == "Aborted" ? strResult : "Error";
}

void JudgeJob(const SCrowdJob& planned, const CFields& line, std::map<std::string, int>& outcomes)
{
    const SKind& kind = *planned.pKind;
    const std::string strResult = line.Text("result");
    const std::string strStory = line.Text("story");
    SCOPED_TRACE("job " + line.Text("index") + ", " + kind.strName + ": " + strResult + ", " + strStory);
    ++outcomes[strResult];

    EXPECT_FALSE(line.Has("before")) << "events between two jobs: " << line.Text("before");
    EXPECT_THAT(strStory, testing::StartsWith("Started"));
    EXPECT_EQ(line.Number("closing"), 1);
    EXPECT_THAT(strStory, testing::EndsWith(" " + GetClosing(strResult)));
    EXPECT_EQ(line.Text("last_in_file"), ToWindowsPath(planned.job.input));

    if (strResult == "Completed" && kind.expected) {
        JudgeOutput(planned.job.output, kind.eFormat, *kind.expected);
        return;
    }
    const testing::Matcher<std::string> unfinished =
        kind.expected ? testing::Matcher<std::string>(Eq("Aborted")) : AnyOf("Aborted", "Failed", "NotSupported");
    EXPECT_THAT(strResult, unfinished) << line.Text("record");
    if (planned.bOutputWasThere)
        EXPECT_TRUE(ReadFile(planned.job.output) == kOldContent);
    else
        EXPECT_FALSE(fs::exists(planned.job.output));
}

// By kind of handle, from "Event=12 Key=30 ...".
std::map<std::string, int> CountRise(const std::string& strBefore, const std::string& strAfter)
{
    std::map<std::string, int> rise;
    for (const auto& [strCounts, nSign] : {std::pair(strAfter, 1), std::pair(strBefore, -1)}) {
        for (const std::string& strCount : Split(strCounts)) {
            const size_t nAt = strCount.rfind('=');
            rise[strCount.substr(0, nAt)] += nSign * std::stoi(strCount.substr(nAt + 1));
        }
    }
    return rise;
}

struct SCrowdRun {
    SMachine machine;
    size_t nJobs;
    size_t nQuietEvery;
    int nAbortsPerMille;
};

void PrintTo(const SCrowdRun& run, std::ostream* pStream)
{
    *pStream << run.machine << "_" << run.nJobs << "_jobs";
}

class Crowd : public testing::TestWithParam<SCrowdRun> {};

TEST_P(Crowd, KeepsEveryJobApartAndLeaksNothing)
{
    const SCrowdRun& run = GetParam();
    const CScratch scratch;
    const CScratch temp;
    const std::vector<SKind> kinds = MakeKinds(scratch.GetPath());
    const std::vector<SCrowdJob> jobs = PlanJobs(kinds, run.nJobs, scratch.GetPath());

    std::string strList;
    for (const SCrowdJob& job : jobs)
        strList += Join(CArguments{ToWindowsPath(job.job.input), ToWindowsPath(job.job.output),
                                   std::to_string(job.job.nFormat)}
                            + job.job.options,
                        "\t")
                   + "\n";
    WriteFile(scratch / "list.txt", strList);

    const CArguments command =
        CArguments{"env", "WINE_RUN_TEMP=" + temp.GetPath().string(), "timeout", "3000"}
        + GetWineCommand("crowd.exe", run.machine)
        + CArguments{ToWindowsPath(scratch / "list.txt"), "quiet_every=" + std::to_string(run.nQuietEvery),
                     "aborts=" + std::to_string(run.nAbortsPerMille)};
    const auto start = std::chrono::steady_clock::now();
    const SCommandResult result = RunCommand(command);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(result.nExitCode, 0) << Join(command) << "\n" << result.strOutput << result.strErrors;

    std::map<std::string, int> outcomes;
    std::vector<CFields> samples;
    size_t nJobLines = 0;
    for (const auto& [strKind, fields] : ReadOutput(result.strOutput)) {
        if (strKind == "job") {
            ++nJobLines;
            JudgeJob(jobs.at(static_cast<size_t>(fields.Number("index"))), fields, outcomes);
        } else if (strKind == "sample") {
            samples.push_back(fields);
        } else if (strKind == "calls") {
            std::cout << "calls:";
            for (const char* pszCall : {"pause", "continue", "abort", "getstate", "advise", "unadvise"})
                std::cout << " " << pszCall << " " << fields.Text(pszCall) << " (" << fields.Text(pszCall + "_taken"s)
                          << " taken, " << fields.Text(pszCall + "_failed"s) << " failed)";
            std::cout << "\n";
        } else if (strKind != "end") {
            ADD_FAILURE() << "the crowd reports: " << strKind << " " << fields.Text("call") << " "
                          << fields.Text("hresult") << " " << fields.Text("record");
        }
    }
    EXPECT_EQ(nJobLines, run.nJobs);

    std::cout << "jobs:";
    for (const auto& [strResult, nCount] : outcomes)
        std::cout << " " << strResult << " " << nCount;
    std::cout << "; " << std::chrono::duration_cast<std::chrono::seconds>(elapsed).count() << " s\n";
    for (const CFields& sample : samples)
        std::cout << "sample " << sample.Text("when") << " after " << sample.Text("jobs")
                  << " jobs: " << sample.Text("handles") << " handles (" << sample.Text("handle_kinds") << "), "
                  << sample.Text("private_bytes") << " private bytes, " << sample.Text("working_set")
                  << " working set\n";

    // The first quiet moment is the warm-up's end; the one after the last job is the end.
    ASSERT_GE(samples.size(), 4);
    const CFields& warm = samples.at(1);
    const CFields& end = samples.end()[-2];
    EXPECT_LE(end.Number("private_bytes") - warm.Number("private_bytes"), kMostPrivateRise);

    // Wine's filter graph manager leaves an event open for each graph that it has made, and a job makes one at most.
    const auto rise = CountRise(warm.Text("handle_kinds"), end.Text("handle_kinds"));
    const auto nGraphJobs = std::ranges::count_if(std::span(jobs).subspan(static_cast<size_t>(warm.Number("jobs"))),
                                                  [](const SCrowdJob& job) { return job.pKind->eFormat < JPG; });
    int nOtherRise = 0;
    for (const auto& [strKind, nRise] : rise)
        nOtherRise += strKind == "Event" ? 0 : nRise;
    EXPECT_LE(rise.contains("Event") ? rise.at("Event") : 0, nGraphJobs);
    EXPECT_LE(nOtherRise, kMostHandleRise);
}

INSTANTIATE_TEST_SUITE_P(Vendors, Crowd,
                         testing::Values(SCrowdRun{{"dicas"}, 200, 40, 3}, SCrowdRun{{"aricent"}, 200, 40, 3},
                                         SCrowdRun{{"dicas", "7", 32}, 48, 16, 3}),
                         testing::PrintToStringParamName());

} // namespace
