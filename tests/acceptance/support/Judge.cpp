/*
 * Checks a finished MP4 file in stages: container and stream counts, then for each stream its
 * header and its decoded content. The time of the flash, measured in the pictures, is handed on to
 * the sound checks, so that sync is judged within the file itself. EXPECT checks let the run go on
 * and gather further differences; the stream counts use ASSERT, because the code after them
 * indexes those streams.
 */
#include "tests/acceptance/support/Judge.h"

#include "tests/acceptance/support/Clip.h"
#include "tests/acceptance/support/Media.h"

#include <gmock/gmock.h>

namespace {

// These four are absolute: seconds, seconds, frames, and steps of a colour channel.
constexpr double kLengthTolerance = 0.15;
constexpr double kSyncTolerance = 0.1;
constexpr double kFrameCountTolerance = 2;
constexpr int kColourTolerance = 40;

// Shares of the expected value. Rate control has little time to settle in a short clip, and sizes are rounded.
constexpr double kVideoBitrateTolerance = 0.25;
// With 128000 expected, anything from 112640 to 143360 passes.
constexpr double kAudioBitrateTolerance = 0.12;
constexpr double kShapeTolerance = 0.035;
constexpr double kRateTolerance = 0.02;

void ExpectShare(const char* pszWhat, double fValue, double fExpected, double fTolerance)
{
    // An expected value of 0 means that no particular value was asked for, so nothing is compared.
    if (fExpected > 0) {
        EXPECT_NEAR(fValue, fExpected, fExpected * fTolerance) << pszWhat;
    }
}

void JudgeVideoHeader(const CFields& stream, const SExpectedVideo& expected)
{
    // The level also selects the codec: above 0 the stream must be H.264 Baseline of exactly that
    // level, otherwise MPEG-4.
    if (expected.nLevel > 0) {
        EXPECT_EQ(stream.Text("codec_name"), "h264");
        EXPECT_THAT(stream.Text("profile"), testing::EndsWith("Baseline"));
        EXPECT_EQ(stream.Number("level"), expected.nLevel);
    } else {
        EXPECT_EQ(stream.Text("codec_name"), "mpeg4");
        EXPECT_EQ(stream.Text("profile"), "Simple Profile");
    }
    EXPECT_EQ(stream.Text("pix_fmt"), "yuv420p");
    EXPECT_EQ(stream.Number("width"), expected.nWidth);
    EXPECT_EQ(stream.Number("height"), expected.nHeight);

    // ffprobe prints N/A when the stream states no pixel shape; such pixels count as square. A
    // 720x576 picture with 16:15 pixels gives 16/15 * 720/576 = 1.333.
    const double fPixelShape = stream.Text("sample_aspect_ratio") == "N/A" ? 1 : stream.Number("sample_aspect_ratio");
    ExpectShare("shape", fPixelShape * stream.Number("width") / stream.Number("height"), expected.fShape,
                kShapeTolerance);
    ExpectShare("frame rate", stream.Number("avg_frame_rate"), expected.fFrameRate, kRateTolerance);
    // The stream must report a bit rate even if nBitrate is 0, since Number throws on N/A before
    // ExpectShare can skip the check.
    ExpectShare("video bit rate", stream.Number("bit_rate"), expected.nBitrate, kVideoBitrateTolerance);
    EXPECT_NEAR(stream.Number("duration"), kClipSeconds, kLengthTolerance) << "video length";
}

// Returns the time of the flash.
double JudgePictures(const fs::path& path, const SExpectedVideo& expected)
{
    const SPicture picture = DecodePicture(path);
    // Samples lie an eighth of the size in from two opposite corners, away from blurred edges:
    // (40, 30) and (280, 210) at 320x240.
    const SColour topLeft = picture.At(picture.nWidth / 8, picture.nHeight / 8);
    const SColour bottomRight = picture.At(picture.nWidth * 7 / 8, picture.nHeight * 7 / 8);
    EXPECT_LE(topLeft.DistanceTo({255, 0, 0}), kColourTolerance) << "the red box is " << topLeft;
    EXPECT_LE(bottomRight.DistanceTo({0, 0, 255}), kColourTolerance) << "the blue box is " << bottomRight;

    const std::vector<SFrame> frames = DecodeFrames(path);
    EXPECT_NEAR(static_cast<double>(frames.size()), kClipSeconds * expected.fFrameRate, kFrameCountTolerance)
        << "frame count";
    // A missing flash becomes -1, so that it is reported as a wrong time and the remaining checks
    // still run.
    const double fFlash = FindFlash(frames).value_or(-1);
    EXPECT_NEAR(fFlash, kSignalTime, kLengthTolerance) << "time of the flash";
    return fFlash;
}

void JudgeAudioHeader(const CFields& stream, const SExpectedAudio& expected)
{
    EXPECT_EQ(stream.Text("codec_name"), "aac");
    EXPECT_EQ(stream.Text("profile"), "LC");
    EXPECT_GE(stream.Number("channels"), expected.nChannels);
    ExpectShare("audio bit rate", stream.Number("bit_rate"), expected.nBitrate, kAudioBitrateTolerance);
}

void JudgeSound(const fs::path& path, int nTrack, double fFlash)
{
    const SSound sound = DecodeSound(path, nTrack);
    EXPECT_NEAR(sound.fLength, kClipSeconds, kLengthTolerance) << "audio length";
    // Compared with the measured flash, not with kSignalTime: a delay common to picture and sound
    // does not count as lost sync.
    EXPECT_NEAR(sound.fBeep.value_or(-1), fFlash, kSyncTolerance) << "time of the beep";
    ExpectShare("pitch", sound.fPitch, GetBeepPitch(nTrack), kRateTolerance);
}

} // namespace

void Judge(const fs::path& path, const std::optional<SExpectedVideo>& video, const SExpectedAudio& audio)
{
    const SProbe probe = Probe(path);
    EXPECT_THAT(probe.format.Text("format_name"), testing::HasSubstr("mp4"));
    EXPECT_NEAR(probe.format.Number("duration"), kClipSeconds, kLengthTolerance) << "length";
    // A failed ASSERT returns from Judge, which keeps the indexing below within bounds.
    ASSERT_EQ(probe.video.size(), video ? 1 : 0);
    ASSERT_EQ(probe.audio.size(), audio.nTracks);

    // Without video there is no flash to measure, so the beep is held against the nominal time.
    double fFlash = kSignalTime;
    if (video) {
        JudgeVideoHeader(probe.video[0], *video);
        fFlash = JudgePictures(path, *video);
    }
    for (int nTrack = 0; nTrack < audio.nTracks; ++nTrack) {
        JudgeAudioHeader(probe.audio[nTrack], audio);
        JudgeSound(path, nTrack, fFlash);
    }
}
