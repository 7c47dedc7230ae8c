// Video and audio jobs from end to end: one table of cases for both vendors.
#include "tests/acceptance/support/Clip.h"
#include "tests/acceptance/support/Driver.h"
#include "tests/acceptance/support/Judge.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// What a host may set on a video job, and what the fixed formats preset. 0 leaves a value to the source or encoder.
struct SSettings {
    int nWidth = 0;
    int nHeight = 0;
    double fFrameRate = 0;
    int nBitrate = 0;
};

// Used only to work out what to expect: the driver is not told these values, since the format
// itself has to bring them. A format that is not listed, such as MPEG4 or AAC, presets nothing.
const std::map<int, SSettings> kPresets = {
    {MPEG4_QCIF_15_192, {176, 144, 15, 192000}},
    {MPEG4_QVGA_15_384, {320, 240, 15, 384000}},
    {MPEG4_QVGA_15_384_AVC, {320, 240, 15, 384000}},
    {MPEG4_QVGA_30_768_AVC, {320, 240, 30, 768000}},
    {MPEG4_VGA_15_960_AVC, {640, 480, 15, 960000}},
    {AAC_64, {.nBitrate = 64000}},
    {AAC_128, {.nBitrate = 128000}},
    {AAC_192, {.nBitrate = 192000}},
};
// Expected of the sound in every video job, and of Aricent's sound files when no bitrate is set.
constexpr int kUsualAudioBitrate = 96000;

struct SFrameFormat {
    int nWidth = 0;
    int nHeight = 0;
    // Ten times the level, so 12 stands for level 1.2. It stays 0 in the cases for other formats.
    int nLevel = 0; // of H.264
};

// One clip, the format to turn it into and the frame that should come out. Settings, if given, are
// both sent to the driver and expected of the result; they replace the presets as a whole.
// nStreams is the number of sound tracks asked for, which may be more than the clip has.
struct SCase {
    std::string strName;
    SClip clip;
    EFormat eFormat;
    SFrameFormat frame = {};
    // Replaces the whole frame, so the level has to be repeated even if only the size differs.
    std::optional<SFrameFormat> aricentFrame = {}; // where it differs: the vendors fit and round in their own ways
    std::optional<SSettings> settings = {};
    int nStreams = 1;
};

// GoogleTest finds this by its name and signature and prints a case with it. Otherwise it would
// dump the bytes of the structure.
void PrintTo(const SCase& testCase, std::ostream* pStream)
{
    *pStream << testCase.strName;
}

// Changes one member of a copy, so shared clips such as kMp4 stay as they are. The value has a
// type parameter of its own, which lets a string literal set a std::string.
SClip With(SClip clip, auto SClip::*member, auto value)
{
    clip.*member = value;
    return clip;
}

constexpr char kMpeg1[] = "-c:v mpeg1video -c:a mp2";
constexpr char kWmv[] = "-c:v wmv2 -c:a wmav2";

// clang-format off
// Every kind of input that has a builder, and every format.
const std::vector<SCase> kRoads = {
    {"Mpeg1ToMp4", {"mpg", kMpeg1}, MPEG4_QCIF_15_192, {176, 132}},
    {"Mpeg2ToMp4", {"mpeg", "-c:v mpeg2video -bf 2 -c:a mp2 -f vob"}, MPEG4_QVGA_15_384_AVC, {320, 240, 12}},
    {"H264ToMp4", {"mp4", kH264}, MPEG4_QVGA_15_384, {320, 240}},
    {"Mpeg4ToMp4", {"mp4", "-c:v mpeg4 -c:a aac", 800, 600}, MPEG4_VGA_15_960_AVC, {640, 480, 22}},
    {"AviToMp4", {"avi", "-c:v mpeg4 -c:a libmp3lame"}, MPEG4_QVGA_30_768_AVC, {320, 240, 13}},
    {"WmvToMp4", {"wmv", kWmv}, MPEG4, {400, 300}},
    {"ThreeGpToMp4", kPhoneClip, MPEG4_AVC, {176, 144, 11}, {}, {{176, 144, 25, 150000}}},
    {"Mp3ToAac", {"mp3", "-c:a libmp3lame"}, AAC_128},
    {"WavToAac", {"wav", "-c:a pcm_s16le"}, AAC_192},
    {"AuToAac", {"au", "-c:a pcm_mulaw"}, AAC_64},
    {"AifToAac", {"aif", "-c:a pcm_s16be"}, AAC, {}, {}, {{.nBitrate = 80000}}},
    {"M4aToAac", {"m4a", "-c:a aac"}, AAC},
    {"Mp4ToAac", {"mp4", kH264}, AAC_64},
    {"AmrToAac", {.strExtension = "amr", .strCodecs = "-c:a amr", .nSampleRate = 8000, .nChannels = 1}, AAC_64},
    {"WmvToAac", {"wmv", kWmv}, AAC_128},
    {"WmaToAac", {"wma", "-c:a wmav2"}, AAC_64},
    {"ThreeGpToAac", kPhoneClip, AAC_128},
};

// What else such files commonly hold. There is no encoder for WMV 9 or MS MPEG-4 version 1 to make a clip with.
const std::vector<SCase> kCodecs = {
    {"Mpeg2WithAc3", {"mpg", "-c:v mpeg2video -c:a ac3 -f vob"}, MPEG4_QVGA_15_384, {320, 240}},
    {"BareMpeg2", {.strExtension = "mp2v", .strCodecs = "-c:v mpeg2video -f mpeg2video", .nTracks = 0}, MPEG4_QVGA_15_384, {320, 240}},
    {"MsMpeg4v2WithMsAdpcm", {"avi", "-c:v msmpeg4v2 -c:a adpcm_ms"}, MPEG4_QVGA_15_384, {320, 240}},
    {"MsMpeg4v3WithAc3", {"avi", "-c:v msmpeg4 -c:a ac3"}, MPEG4_QVGA_15_384, {320, 240}},
    {"H264WithMp2", {"avi", "-c:v libx264 -bf 0 -c:a mp2"}, MPEG4_QVGA_15_384, {320, 240}},
    {"MjpegWithImaAdpcm", {"avi", "-c:v mjpeg -pix_fmt yuvj422p -c:a adpcm_ima_wav"}, MPEG4_QVGA_15_384, {320, 240}},
    {"RawYuvWithPcm", {"avi", "-c:v rawvideo -pix_fmt yuyv422 -c:a pcm_s16le"}, MPEG4_QVGA_15_384, {320, 240}},
    {"Wmv7WithWma1", {"asf", "-c:v wmv1 -c:a wmav1"}, MPEG4_QVGA_15_384, {320, 240}},
    {"Mp4WithMp3", {"mp4", "-c:v mpeg4 -c:a libmp3lame"}, MPEG4_QVGA_15_384, {320, 240}},
    {"LowRateMp3", With({"mp3", "-c:a libmp3lame"}, &SClip::nSampleRate, 22050), AAC_64},
    {"Pcm8", {"wav", "-c:a pcm_u8"}, AAC_128},
    {"Pcm24", {"wav", "-c:a pcm_s24le"}, AAC_128},
    {"PcmFloat", {"wav", "-c:a pcm_f32le"}, AAC_128},
    {"AdpcmWav", {"wav", "-c:a adpcm_ms"}, AAC_128},
};

// Has to stand above kTwoTrackMp4 and kAwkward, which copy it while they are being initialised:
// within a file that happens in the order of definition.
const SClip kMp4 = {"mp4", kH264};
const SClip kTwoTrackMp4 = With(kMp4, &SClip::nTracks, 2);

// Inputs with odd sizes, shapes, timing, sound or damage. The frames follow from the fit into the
// format's size: 353x289 at a height of 240 would be 293.1 wide, for which 292 is expected of
// Dicas and 294 of Aricent. With 720x576 pixels shown at 16:9, Dicas goes by the shape and makes
// 320x180, while Aricent goes by the pixels and makes 300x240. A clip smaller than the format is
// not enlarged: 175x143 becomes 172x140 or 176x144.
const std::vector<SCase> kAwkward = {
    {"OddSize", {"avi", "-c:v mjpeg -c:a pcm_s16le", 353, 289}, MPEG4_QVGA_15_384_AVC, {292, 240, 12}, {{294, 240, 12}}},
    {"OddSizeKept", {"avi", "-c:v mpeg4 -c:a pcm_s16le", 353, 289}, MPEG4_AVC, {352, 288, 22}, {{352, 288, 13}}},
    {"SmallOddRgbUpsideDown", {"avi", "-c:v rawvideo -pix_fmt bgr24 -flipped_raw_rgb 1 -vf vflip -c:a pcm_s16le", 175, 143}, MPEG4_QVGA_15_384, {172, 140}, {{176, 144}}},
    {"Portrait", {"mp4", kH264, 240, 320}, MPEG4_QVGA_15_384, {180, 240}},
    {"FilmedOnItsSide", With({"mp4", "-c:v libx264 -vf transpose=clock -c:a aac", 240, 320}, &SClip::strRemux, "-metadata:s:v rotate=90"), MPEG4_QVGA_15_384, {180, 240}},
    {"WidePixels", {"mpg", "-c:v mpeg2video -c:a mp2 -f vob", 720, 576, 25, 16.0 / 9}, MPEG4_QVGA_15_384_AVC, {320, 180, 12}, {{300, 240, 12}}},
    {"NarrowPixels", {"mp4", kH264, 600, 250, 25, 16.0 / 9}, MPEG4, {600, 336}, {{600, 250}}, {{640, 480, 25, 800000}}},
    {"NtscRateKept", {"mpg", kMpeg1, 400, 300, 29.97}, MPEG4, {400, 300}},
    {"VariableFrameRate", With({"mp4", "-c:v libx264 -fps_mode passthrough -c:a aac"}, &SClip::strVideoFilter, "select='gte(t,1.5)+not(mod(n,6))'"), MPEG4_QVGA_15_384, {320, 240}},
    {"LateStartMpeg", {"mpg", "-c:v mpeg2video -c:a mp2 -output_ts_offset 600"}, MPEG4_QVGA_15_384, {320, 240}},
    {"LateStartMp4", {"mp4", "-c:v libx264 -c:a aac -output_ts_offset 7"}, MPEG4_QVGA_15_384, {320, 240}},
    {"SoundStartsLater", With(kMp4, &SClip::strAudioFilter, "atrim=start=0.6"), MPEG4_QVGA_15_384, {320, 240}},
    {"BFramesMp4", {"mp4", "-c:v libx264 -bf 3 -b_strategy 0 -c:a aac"}, MPEG4_QVGA_30_768_AVC, {320, 240, 13}},
    {"BFramesAvi", {"avi", "-c:v mpeg4 -bf 2 -c:a pcm_s16le"}, MPEG4_QVGA_30_768_AVC, {320, 240, 13}},
    {"Mono8kHz", {.strExtension = "wav", .strCodecs = "-c:a pcm_s16le", .nSampleRate = 8000, .nChannels = 1}, AAC_192},
    {"At96kHz", With({"wav", "-c:a pcm_s16le"}, &SClip::nSampleRate, 96000), AAC_128},
    {"UnusualSampleRate", With({"wav", "-c:a pcm_s16le"}, &SClip::nSampleRate, 37800), AAC_128},
    {"SurroundVideo", With({"avi", "-c:v mpeg4 -c:a ac3"}, &SClip::nChannels, 6), MPEG4_QVGA_15_384, {320, 240}},
    {"SurroundAudio", With({"m4a", "-c:a aac"}, &SClip::nChannels, 6), AAC_192},
    {"NoAudio", With(kMp4, &SClip::nTracks, 0), MPEG4_QVGA_15_384, {320, 240}},
    {"NoneOfTwoTracks", kTwoTrackMp4, MPEG4_QVGA_15_384, {320, 240}, {}, {}, 0},
    {"OneOfTwoTracks", kTwoTrackMp4, MPEG4_QVGA_15_384, {320, 240}},
    {"BothTracks", kTwoTrackMp4, MPEG4_QVGA_15_384, {320, 240}, {}, {}, 2},
    {"BothTracksOfAvi", With({"avi", "-c:v mpeg4 -c:a mp2"}, &SClip::nTracks, 2), MPEG4_QVGA_15_384, {320, 240}, {}, {}, 2},
    {"OneOfTwoTracksToAac", kTwoTrackMp4, AAC_64},
    {"BothTracksToAac", kTwoTrackMp4, AAC_64, {}, {}, {}, 2},
    {"DamagedPictures", {"mp4", "-c:v libx264 -g 12 -c:a aac -bsf:v noise=amount=between(n\\,27\\,30)*3"}, MPEG4_QVGA_15_384, {320, 240}},
    {"DamagedSound", {"m4a", "-c:a aac -bsf:a noise=amount=between(n\\,130\\,132)*3"}, AAC_128},
};
// clang-format on

bool IsVideoJob(const SCase& testCase)
{
    // Relies on the order of EFormat, where the video formats come before AAC and the other sound
    // formats do not.
    return testCase.eFormat < AAC;
}

SSettings GetSettings(const SCase& testCase)
{
    // The case's own settings win over the presets, and a format without either gets zeros.
    // GetOptions leaves the presets out, so that the test shows whether the format applies them by
    // itself.
    return testCase.settings.value_or(kPresets.contains(testCase.eFormat) ? kPresets.at(testCase.eFormat)
                                                                          : SSettings{});
}

CArguments GetOptions(const SCase& testCase)
{
    // ThreeGpToMp4 yields "ask", "video=176,144,25.000000,150000" and "audio=0,1"; AifToAac yields
    // "ask" and "audio=80000,1".
    CArguments options = {"ask"};
    const SSettings settings = testCase.settings.value_or(SSettings{});
    if (testCase.settings && IsVideoJob(testCase))
        options.push_back("video="
                          + Join({std::to_string(settings.nWidth), std::to_string(settings.nHeight),
                                  std::to_string(settings.fFrameRate), std::to_string(settings.nBitrate)},
                                 ","));
    // In a video job the bitrate among the settings is that of the video, so the sound gets 0,
    // which leaves it open.
    options.push_back("audio=" + std::to_string(IsVideoJob(testCase) ? 0 : settings.nBitrate) + ","
                      + std::to_string(testCase.nStreams));
    return options;
}

std::optional<SExpectedVideo> GetExpectedVideo(const SCase& testCase, const SMachine& machine)
{
    if (!IsVideoJob(testCase))
        return std::nullopt;
    const SClip& clip = testCase.clip;
    const SSettings settings = GetSettings(testCase);
    const SFrameFormat frame =
        machine.strVendor == "aricent" ? testCase.aricentFrame.value_or(testCase.frame) : testCase.frame;
    // The shape expected is that of the source, even where the frame was rounded. The cast comes
    // before the division, as 240 / 320 in integers would be 0 and not 0.75. A frame rate from the
    // settings or the preset wins over the clip's, so 29.97 is expected only where neither states
    // one, as in NtscRateKept.
    return SExpectedVideo{frame.nWidth,
                          frame.nHeight,
                          clip.fShape > 0 ? clip.fShape : static_cast<double>(clip.nWidth) / clip.nHeight,
                          settings.fFrameRate > 0 ? settings.fFrameRate : clip.fFrameRate,
                          settings.nBitrate,
                          frame.nLevel};
}

SExpectedAudio GetExpectedAudio(const SCase& testCase, const SMachine& machine)
{
    const SClip& clip = testCase.clip;
    int nBitrate = IsVideoJob(testCase) ? kUsualAudioBitrate : GetSettings(testCase).nBitrate;
    // For M4aToAac, which sets no bitrate, 96000 is expected of Aricent, while 0 stays for Dicas.
    if (nBitrate == 0 && machine.strVendor == "aricent")
        nBitrate = kUsualAudioBitrate;
    // An AAC frame holds 6 bits a sample at the most.
    if (nBitrate > 6 * clip.nSampleRate * clip.nChannels)
        nBitrate = 0;
    // No more tracks can come out than the clip has: NoAudio asks for one and gets none. Surround
    // sound is expected as stereo. In Mono8kHz the limit above is 6 * 8000 * 1 = 48000, so the
    // preset 192000 cannot be reached and 0 is passed on.
    return {std::min(clip.nTracks, testCase.nStreams), std::min(clip.nChannels, 2), nBitrate};
}

// Each parameter pairs a case with a machine, and the fixture holds nothing of its own.
class Conversion : public testing::TestWithParam<std::tuple<SCase, SMachine>> {};

TEST_P(Conversion, ComesOutRight)
{
    const auto& [testCase, machine] = GetParam();
    const CScratch scratch;
    // The work files get a directory apart from the output, so that whatever is left in it can be
    // told from the result.
    const CScratch temp;
    const fs::path output = scratch / (IsVideoJob(testCase) ? "out.mp4" : "out.m4a");
    const SJob job = {MakeClip(testCase.clip), output, testCase.eFormat, GetOptions(testCase)};
    SCOPED_TRACE(Join(ToSteps(job)));

    const SReport report = RunDriver(ToSteps(job), machine, temp.GetPath()).at(0);
    // An assertion and not an expectation, since the code below takes the last event but one for
    // the progress report and needs a file to judge.
    ASSERT_EQ(report.GetStory(), "Started Progress Completed") << report;
    EXPECT_EQ(report.strResult, "Completed");
    EXPECT_EQ(report.bSupported, true);
    // Only files with the extension of the output count as work files here; others may stay.
    for (const auto& left : fs::directory_iterator(temp.GetPath()))
        EXPECT_NE(left.path().extension(), output.extension()) << "a work file was left behind";

    const CFields& lastProgress = report.events.end()[-2];
    EXPECT_EQ(lastProgress.Number("Done"), lastProgress.Number("Total"));
    // A bare MPEG-2 stream has no container to state its length, so a total of 0 is expected. For
    // the other clips it is the length in milliseconds, give or take a quarter of a second.
    const bool bStatesItsLength = testCase.clip.strExtension != "mp2v";
    EXPECT_NEAR(lastProgress.Number("Total"), bStatesItsLength ? kClipSeconds * 1000 : 0, 250);

    Judge(output, GetExpectedVideo(testCase, machine), GetExpectedAudio(testCase, machine));
}

std::string GetName(const testing::TestParamInfo<Conversion::ParamType>& info)
{
    // GoogleTest wants names that are unique within a suite and made of letters, digits and
    // underscores, so the case names have to keep to that within their table.
    return std::get<SCase>(info.param).strName + "_" + testing::PrintToString(std::get<SMachine>(info.param));
}

auto Cross(const std::vector<SCase>& cases, const std::vector<SMachine>& machines)
{
    // Every case meets every machine: the 17 roads on the two XP machines make 34 tests. ValuesIn
    // copies the vectors, so temporary ones will do.
    return testing::Combine(testing::ValuesIn(cases), testing::ValuesIn(machines));
}

// The name has to be one of those in kRoads, as the iterator is dereferenced without a look at the
// end.
const SCase& FindRoad(const std::string& strName)
{
    return *std::ranges::find(kRoads, strName, &SCase::strName);
}

INSTANTIATE_TEST_SUITE_P(Roads, Conversion, Cross(kRoads, kBothVendors), GetName);
INSTANTIATE_TEST_SUITE_P(RoadsOnXp, Conversion, Cross(kRoads, {{"dicas", "xp"}, {"aricent", "xp"}}), GetName);
INSTANTIATE_TEST_SUITE_P(Codecs, Conversion, Cross(kCodecs, kBothVendors), GetName);
INSTANTIATE_TEST_SUITE_P(Awkward, Conversion, Cross(kAwkward, kBothVendors), GetName);
// One road for video and one for sound, with each vendor: four tests.
INSTANTIATE_TEST_SUITE_P(x86, Conversion,
                         Cross({FindRoad("Mpeg2ToMp4"), FindRoad("Mp3ToAac")},
                               {{"dicas", "7", 32}, {"aricent", "7", 32}}),
                         GetName);

// The same job, a video format with a clip that has no picture, has a different outcome with each
// vendor. Dicas has to refuse it without leaving a file, and Aricent has to write one stereo track
// and no video.
TEST(SoundOnlyInAVideoJob, IsRefusedByDicasAndKeptByAricent)
{
    const CScratch scratch;
    const SJob job = {MakeClip({"wma", "-c:a wmav2"}), scratch / "out.mp4", MPEG4_QVGA_15_384};
    for (const char* pszWindows : {"7", "xp"}) {
        SCOPED_TRACE(pszWindows);
        EXPECT_EQ(RunJob(job, {"dicas", pszWindows}).strResult, "NotSupported");
        EXPECT_FALSE(fs::exists(job.output));

        // Stops the test on failure, as Judge needs the finished file.
        ASSERT_EQ(RunJob(job, {"aricent", pszWindows}).strResult, "Completed");
        Judge(job.output, std::nullopt, {1, 2, kUsualAudioBitrate});
        // Both vendors write to the same path. If Aricent's file stayed, the next round would take
        // it for one that Dicas left.
        fs::remove(job.output);
    }
}

} // namespace
