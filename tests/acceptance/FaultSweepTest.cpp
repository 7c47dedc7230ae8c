// Each outside component that a job uses fails in turn: at its creation, at its connection and in mid-stream. The job
// must end as the builders' optional and mandatory steps say, leave the user's file alone unless it completed, leave
// the transcoder idle for the next job, and the server free to unload.
//
// The driver refuses the creation of a class itself; the stand-ins fail their connections and streams when it asks
// (standins/Fault.h). GDI+, which the server imports, fails by its inputs and its disk in ImageJobTest.
#include "tests/acceptance/support/Clip.h"
#include "tests/acceptance/support/Driver.h"
#include "tests/acceptance/support/Media.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <future>

namespace {

using testing::IsEmpty;
using testing::MatchesRegex;
using testing::Not;

constexpr long kKlibException = static_cast<int32_t>(0x80045D53);
constexpr long kClassNotRegistered = static_cast<int32_t>(0x80040154);
constexpr long kFailure = static_cast<int32_t>(0x80004005);
constexpr long kGraphExecutionError = 60005;
constexpr long kTrace = 1005;
constexpr int kUninitialised = 1;
constexpr int kIdle = 2;
constexpr char kOldContent[] = "what the user had at the output path";

struct SComponent {
    const char* pszName;
    const char* pszClassId;
};

constexpr SComponent kItem{"item component", "{306DF7C9-09CE-428A-8926-A5CB61F7DE13}"};
constexpr SComponent kEvents{"event component", "{B6502C3C-7058-4C79-92A0-EAE19336F752}"};
constexpr SComponent kGraph{"filter graph manager", "{E436EBB3-524F-11CE-9F53-0020AF0BA770}"};
constexpr SComponent kWrapper{"DMO Wrapper Filter", "{94297043-BD82-4DFD-B0DE-8177739C6D20}"};
constexpr SComponent kFileSource{"File Source (Async)", "{E436EBB5-524F-11CE-9F53-0020AF0BA770}"};
constexpr SComponent kMpeg1Splitter{"MPEG1 Splitter", "{336475D0-942A-11CE-A870-00AA002FEAB5}"};
constexpr SComponent kMp3Decoder{"MP3 decoder DMO", "{BBEEA841-0A63-4F52-A7AB-A9B3A84ED38A}"};
// Not the server's choice: the graph puts it where a vendor's decoder is missing.
constexpr SComponent kFoundDecoder{"video decoder that the graph finds", "{A3C61F71-2E94-4B8D-8F35-7D0C5B19E642}"};

constexpr SComponent kDicasReader{"dicas MP4 File Reader", "{5DC326AB-BC0F-4D70-99AE-95A6BD662CD6}"};
constexpr SComponent kDicasMpeg4Decoder{"dicas MPEG-4 Video Decoder", "{750A1B9C-5567-461D-A71D-E31EFCD7BF4E}"};
constexpr SComponent kDicasH264Decoder{"dicas H.264 Video Decoder", "{779C9714-0188-4A82-A47F-6AEE791135BD}"};
constexpr SComponent kDicasAudioDecoder{"dicas MPEG-4 Audio Decoder", "{7550A929-C97C-40C0-9D96-CC4ED051345D}"};
constexpr SComponent kDicasH264Encoder{"dicas H.264 Video Encoder", "{B727DEDA-DFC7-44E1-BBDB-2092676E4BF7}"};
constexpr SComponent kDicasAudioEncoder{"dicas MPEG-4 Audio Encoder", "{97FCA2EA-4D66-400A-8639-C36D06B7D28F}"};
constexpr SComponent kDicasMultiplexer{"dicas MPEG-4 Multiplexer", "{971BD97C-F1AC-4CF0-9D90-8CA41A01E158}"};
constexpr SComponent kDicasWriter{"dicas MP4 File Writer", "{AAFF4209-42AF-4540-8265-B72599AD1C86}"};

constexpr SComponent kAricentSource{"Aricent MP4 source", "{2711E1C7-032C-4386-A538-9FD83EEF9E44}"};
constexpr SComponent kAricentVideoDecoderA{"Aricent video decoder A", "{7157DAB0-A50D-4C2B-8E77-045AFD15EC29}"};
constexpr SComponent kAricentVideoDecoderB{"Aricent video decoder B", "{B667A41E-E41C-402D-A7B3-C7C1D962D26F}"};
constexpr SComponent kAricentAudioDecoder{"Aricent audio decoder", "{5E740762-9493-4CE5-89F3-9C6E1E69DE1F}"};
constexpr SComponent kEmuzedMpeg4Encoder{"Emuzed MPEG-4 encoder DMO", "{EF20DDFA-0D19-463A-AB46-E5D8EF6EFD60}"};
constexpr SComponent kEmuzedH264Encoder{"Emuzed H.264 encoder DMO", "{ED6AF770-AA2E-4D19-9088-ACB37C9908E8}"};
constexpr SComponent kEmuzedAacEncoder{"Emuzed AAC encoder DMO", "{F0DB0B53-53FF-49B9-8C51-4ED44CEC6D46}"};
constexpr SComponent kEmuzedMultiplexer{"Emuzed Multiplexer", "{0AB65D06-C2B5-4735-BD45-EF0336B59185}"};

struct SOutcome {
    std::string strResult;
    std::string strStory;        // a pattern of the events' names
    long nCode = 0;              // of the record's first entry, the failure's own
    std::string strStreams = {}; // what the output holds, such as "video audio"; empty when the user's file is to stay
    long nUnheard = 0;           // the failure with which the listener was refused
    int nState = kIdle;
};

const SOutcome kNotSupported{"NotSupported", "Started Error"};
// A graph can fail before it is first polled.
const SOutcome kBrokenStream{"Failed", "Started (Progress )?Error", kGraphExecutionError};
const SOutcome kNoGraph{"Failed", "Started Error", kClassNotRegistered};
// No event can be sent, not even the Error event.
const SOutcome kNoEventItem{"Failed", "", kClassNotRegistered};
const SOutcome kNoDispatcher{"Failed", "", kClassNotRegistered, "", kClassNotRegistered};
// Init fails, so the job never starts on this new transcoder.
const SOutcome kNoVendorProbe{"Failed", "", kClassNotRegistered, "", 0, kUninitialised};

SOutcome Completed(const std::string& strStreams)
{
    return {"Completed", "Started Progress Completed", 0, strStreams};
}

SOutcome Unheard(const std::string& strStreams)
{
    return {"Completed", "", 0, strStreams, kFailure};
}

// The events break down after Started. A job that completes all the same keeps its output.
SOutcome BrokenAfterStarted(long nCode, const std::string& strStreams = "")
{
    return {"Failed", "Started", nCode, strStreams};
}

enum class EJob { DicasVideo, AricentVideo, Audio, Image };

struct SRow {
    EJob eJob;
    SComponent component;
    std::string strStage; // create, connect or stream
    int nPasses;          // creations, connections or calls that go through first
    SOutcome outcome;
};

// In mid-stream: filters fail at their tenth sample, the writer at its second block of bytes, the graph at the second
// poll, and the two components once the Started event is out.
constexpr int kSamples = 10;
constexpr int kBlocks = 1;

// The components that every graph job uses.
std::vector<SRow> MakeCommonRows(EJob eJob, const std::string& strStreams, const SOutcome& noWrapperAfterProbe)
{
    return {
        {eJob, kItem, "create", 0, kNoEventItem},
        {eJob, kItem, "create", 1, BrokenAfterStarted(kClassNotRegistered)},
        {eJob, kItem, "stream", 5, BrokenAfterStarted(kFailure)},
        {eJob, kEvents, "create", 0, kNoDispatcher},
        {eJob, kEvents, "connect", 0, Unheard(strStreams)},
        {eJob, kEvents, "stream", 1, BrokenAfterStarted(kFailure)},
        {eJob, kGraph, "create", 0, kNoGraph},
        {eJob, kGraph, "connect", 0, kNotSupported},
        {eJob, kGraph, "stream", 1, kBrokenStream},
        {eJob, kWrapper, "create", 0, kNoVendorProbe},
        {eJob, kWrapper, "create", 1, noWrapperAfterProbe},
    };
}

std::vector<SRow> MakeRows()
{
    using enum EJob;
    std::vector<SRow> rows = {
        // dicas: MP4 with sound to H.264. Under Vista and later the video decoders are asked for as DMOs, which they
        // are not, so the graph finds one.
        {DicasVideo, kDicasReader, "create", 0, kNotSupported},
        {DicasVideo, kDicasReader, "connect", 0, kNotSupported},
        {DicasVideo, kDicasReader, "stream", kSamples, kBrokenStream},
        {DicasVideo, kDicasMpeg4Decoder, "create", 0, Completed("video audio")},
        {DicasVideo, kDicasH264Decoder, "create", 0, Completed("video audio")},
        {DicasVideo, kFoundDecoder, "create", 0, kNotSupported},
        {DicasVideo, kFoundDecoder, "connect", 0, kNotSupported},
        {DicasVideo, kFoundDecoder, "stream", kSamples, kBrokenStream},
        {DicasVideo, kDicasAudioDecoder, "create", 0, Completed("video audio")},
        {DicasVideo, kDicasAudioDecoder, "connect", 0, Completed("video audio")},
        {DicasVideo, kDicasAudioDecoder, "stream", kSamples, kBrokenStream},
        {DicasVideo, kDicasH264Encoder, "create", 0, kNotSupported},
        {DicasVideo, kDicasH264Encoder, "connect", 0, kNotSupported},
        {DicasVideo, kDicasH264Encoder, "stream", kSamples, kBrokenStream},
        {DicasVideo, kDicasAudioEncoder, "create", 0, Completed("video")},
        {DicasVideo, kDicasAudioEncoder, "connect", 0, Completed("video")},
        {DicasVideo, kDicasAudioEncoder, "stream", kSamples, kBrokenStream},
        {DicasVideo, kDicasMultiplexer, "create", 0, kNotSupported},
        {DicasVideo, kDicasMultiplexer, "connect", 0, kNotSupported},
        {DicasVideo, kDicasMultiplexer, "stream", kSamples, kBrokenStream},
        {DicasVideo, kDicasWriter, "create", 0, kNotSupported},
        {DicasVideo, kDicasWriter, "connect", 0, kNotSupported},
        {DicasVideo, kDicasWriter, "stream", kBlocks, kBrokenStream},

        // Aricent: the same job. Without the probe's DMO the machine counts as one of dicas, whose filters it lacks.
        {AricentVideo, kEmuzedMpeg4Encoder, "create", 0, kNotSupported},
        {AricentVideo, kAricentSource, "create", 0, kNotSupported},
        {AricentVideo, kAricentSource, "connect", 0, kNotSupported},
        {AricentVideo, kAricentSource, "stream", kSamples, kBrokenStream},
        {AricentVideo, kAricentVideoDecoderA, "create", 0, Completed("video audio")},
        {AricentVideo, kAricentVideoDecoderB, "create", 0, Completed("video audio")},
        {AricentVideo, kFoundDecoder, "create", 0, Completed("audio")},
        {AricentVideo, kFoundDecoder, "connect", 0, Completed("audio")},
        {AricentVideo, kFoundDecoder, "stream", kSamples, kBrokenStream},
        {AricentVideo, kAricentAudioDecoder, "create", 0, Completed("video audio")},
        {AricentVideo, kAricentAudioDecoder, "connect", 0, Completed("video audio")},
        {AricentVideo, kAricentAudioDecoder, "stream", kSamples, kBrokenStream},
        {AricentVideo, kEmuzedH264Encoder, "create", 0, Completed("audio")},
        {AricentVideo, kEmuzedH264Encoder, "connect", 0, Completed("audio")},
        {AricentVideo, kEmuzedH264Encoder, "stream", kSamples, kBrokenStream},
        {AricentVideo, kEmuzedAacEncoder, "create", 0, Completed("video")},
        {AricentVideo, kEmuzedAacEncoder, "connect", 0, Completed("video")},
        {AricentVideo, kEmuzedAacEncoder, "stream", kSamples, kBrokenStream},
        {AricentVideo, kEmuzedMultiplexer, "create", 0, kNotSupported},
        {AricentVideo, kEmuzedMultiplexer, "connect", 0, kNotSupported},
        {AricentVideo, kEmuzedMultiplexer, "stream", kSamples, kBrokenStream},

        // dicas: MP3 to AAC, every step mandatory.
        {Audio, kFileSource, "create", 0, kNotSupported},
        {Audio, kMpeg1Splitter, "create", 0, kNotSupported},
        {Audio, kMpeg1Splitter, "connect", 0, kNotSupported},
        {Audio, kMpeg1Splitter, "stream", kSamples, kBrokenStream},
        {Audio, kMp3Decoder, "create", 0, kNotSupported},
        {Audio, kMp3Decoder, "connect", 0, kNotSupported},
        {Audio, kMp3Decoder, "stream", kSamples, kBrokenStream},
        {Audio, kDicasAudioEncoder, "create", 0, kNotSupported},
        {Audio, kDicasAudioEncoder, "connect", 0, kNotSupported},
        {Audio, kDicasAudioEncoder, "stream", kSamples, kBrokenStream},
        {Audio, kDicasMultiplexer, "create", 0, kNotSupported},
        {Audio, kDicasMultiplexer, "connect", 0, kNotSupported},
        {Audio, kDicasMultiplexer, "stream", kSamples, kBrokenStream},
        {Audio, kDicasWriter, "create", 0, kNotSupported},
        {Audio, kDicasWriter, "connect", 0, kNotSupported},
        {Audio, kDicasWriter, "stream", kBlocks, kBrokenStream},

        // PNG to JPG: no graph. An event that fails after the move still fails the call.
        {Image, kItem, "create", 0, kNoEventItem},
        {Image, kItem, "create", 1, BrokenAfterStarted(kClassNotRegistered, "video")},
        {Image, kItem, "stream", 5, BrokenAfterStarted(kFailure, "video")},
        {Image, kEvents, "create", 0, kNoDispatcher},
        {Image, kEvents, "connect", 0, {"Completed", "", 0, "video", kFailure}},
        {Image, kEvents, "stream", 1, BrokenAfterStarted(kFailure, "video")},
        {Image, kWrapper, "create", 0, kNoVendorProbe},
    };
    // Past the probe, a missing wrapper costs the dicas job only its own decoders, and the others their mandatory DMOs.
    for (const auto& common :
         {MakeCommonRows(DicasVideo, "video audio", Completed("video audio")),
          MakeCommonRows(AricentVideo, "video audio", kNotSupported), MakeCommonRows(Audio, "audio", kNotSupported)})
        rows.insert(rows.end(), common.begin(), common.end());
    return rows;
}

std::ostream& operator<<(std::ostream& stream, const SRow& row)
{
    constexpr const char* kJobs[] = {"dicas video", "Aricent video", "audio", "image"};
    return stream << kJobs[static_cast<int>(row.eJob)] << " job, " << row.component.pszName << ' ' << row.strStage
                  << " after " << row.nPasses;
}

// By width: at 32 bits, which is what ships, the two video jobs.
class FaultSweep : public testing::TestWithParam<int> {
protected:
    struct SRun {
        const SRow* pRow;
        fs::path output;
        SReport faulted = {};
        SReport next = {};
        SReport released = {};
    };

    SJob MakeJob(EJob eJob, const fs::path& output) const
    {
        switch (eJob) {
        case EJob::DicasVideo:
        case EJob::AricentVideo:
            return {m_Video, output, MPEG4_QVGA_15_384_AVC};
        case EJob::Audio:
            return {m_Audio, output, AAC_128};
        default:
            return {m_Picture, output, JPG, {"image=100,100"}};
        }
    }

    static std::string GetExtension(EJob eJob)
    {
        return eJob == EJob::Image ? ".jpg" : eJob == EJob::Audio ? ".m4a" : ".mp4";
    }

    // One driver process for all rows of the job: each row has a transcoder of its own, which runs the job with the
    // fault, then without it, and is released.
    std::vector<SRun> RunRows(EJob eJob, const std::vector<SRow>& rows) const
    {
        std::vector<SRun> runs;
        CArguments steps;
        for (const SRow& row : rows) {
            if (row.eJob != eJob)
                continue;
            const std::string strName =
                std::to_string(static_cast<int>(eJob)) + "." + std::to_string(runs.size()) + GetExtension(eJob);
            runs.push_back({&row, m_Scratch / ("faulted " + strName)});
            WriteFile(runs.back().output, kOldContent);
            steps = steps + CArguments{"fault", row.component.pszClassId, row.strStage, std::to_string(row.nPasses)}
                    + ToSteps(MakeJob(eJob, runs.back().output)) + CArguments{"fault"}
                    + ToSteps(MakeJob(eJob, m_Scratch / ("next " + strName))) + CArguments{"release"};
        }

        const CScratch temp;
        const SMachine machine{eJob == EJob::AricentVideo ? "aricent" : "dicas", "7", GetParam()};
        const std::vector<SReport> reports = RunDriver(steps, machine, temp.GetPath());
        for (size_t n = 0; n < runs.size(); ++n) {
            runs[n].faulted = reports.at(3 * n);
            runs[n].next = reports.at(3 * n + 1);
            runs[n].released = reports.at(3 * n + 2);
        }
        return runs;
    }

    static std::string GetStreams(const fs::path& path)
    {
        const SProbe probe = Probe(path);
        CArguments types(probe.video.size(), "video");
        types.insert(types.end(), probe.audio.size(), "audio");
        return Join(types);
    }

    static void ExpectErrorEvents(const SReport& report)
    {
        for (const CFields& event : report.events) {
            if (event.Text("name") != "Error")
                continue;
            if (report.strResult == "NotSupported") {
                EXPECT_FALSE(event.Has("ErrorDescription"));
                continue;
            }
            // The call's record has the entries of the event's, and the traces of the two levels above it.
            std::vector<long> codes = FindErrorCodes(event.Text("ErrorDescription"));
            codes.insert(codes.end(), {kTrace, kTrace});
            EXPECT_EQ(codes, report.errorCodes);
        }
    }

    static void ExpectOutcome(const SRun& run)
    {
        const SOutcome& expected = run.pRow->outcome;
        const SReport& report = run.faulted;
        EXPECT_EQ(report.ending.Text("fault_met"), "yes");
        EXPECT_EQ(report.strResult, expected.strResult);
        if (expected.strResult == "Failed") {
            EXPECT_EQ(report.ending.Text("hresult"), ToHex(kKlibException));
        }
        EXPECT_THAT(report.GetStory(), MatchesRegex(expected.strStory));
        EXPECT_EQ(report.ending.Number("state"), expected.nState);
        EXPECT_EQ(report.strUnheard, expected.nUnheard != 0 ? ToHex(expected.nUnheard) : "");
        if (expected.nCode != 0) {
            ASSERT_THAT(report.errorCodes, Not(IsEmpty()));
            EXPECT_EQ(report.errorCodes.front(), expected.nCode);
        }
        ExpectErrorEvents(report);

        if (expected.strStreams.empty()) {
            EXPECT_TRUE(ReadFile(run.output) == kOldContent);
        } else {
            EXPECT_NO_THROW(DecodeFully(run.output));
            EXPECT_EQ(GetStreams(run.output), expected.strStreams);
        }
    }

    static std::string ToHex(long nValue)
    {
        char szText[16] = {};
        std::snprintf(szText, sizeof szText, "0x%08lX", static_cast<unsigned long>(static_cast<uint32_t>(nValue)));
        return szText;
    }

    const CScratch m_Scratch;
    const fs::path m_Video = MakeClip({"mp4", "-c:v libx264 -c:a aac"});
    const fs::path m_Audio = MakeClip({"mp3", "-c:a libmp3lame"});
    const fs::path m_Picture = FfmpegFixture("sweep.png", Split("-f lavfi -i testsrc=size=320x240 -frames:v 1"));
};

TEST_P(FaultSweep, EachOutsideComponentFailsInTurn)
{
    const std::vector<SRow> rows = MakeRows();
    std::vector<EJob> kinds = {EJob::DicasVideo, EJob::AricentVideo};
    if (GetParam() == 64)
        kinds.insert(kinds.end(), {EJob::Audio, EJob::Image});
    std::vector<std::future<std::vector<SRun>>> jobs;
    jobs.reserve(kinds.size());
    for (const EJob eJob : kinds)
        jobs.push_back(std::async(std::launch::async, [&, eJob] { return RunRows(eJob, rows); }));

    for (auto& job : jobs) {
        for (const SRun& run : job.get()) {
            SCOPED_TRACE(testing::PrintToString(*run.pRow) + "\n" + run.faulted.strTranscript);
            ExpectOutcome(run);
            EXPECT_EQ(run.next.strResult, "Completed") << run.next;
            EXPECT_EQ(run.next.ending.Number("state"), kIdle);
            EXPECT_EQ(run.released.ending.Text("unload"), "0x00000000");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Bits, FaultSweep, testing::ValuesIn(GetWidths()), testing::PrintToStringParamName());

} // namespace
