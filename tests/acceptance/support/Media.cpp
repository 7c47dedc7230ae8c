/*
 * Runs ffprobe and ffmpeg and turns their output into values that tests can compare. Probe reads
 * text sections into fields, while the Decode functions share one strict ffmpeg command that
 * writes to standard output, and parse the text, samples or pixels that come back. FindFlash and
 * DecodeSound reduce those to moments on the file's own timeline, which is why timestamps are kept
 * throughout.
 */
#include "tests/acceptance/support/Media.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kWhite = 220;
constexpr float kLoud = 0.3F;
constexpr int kSampleRate = 16000;
constexpr int kPitchSamples = kSampleRate / 10;

std::string Decode(const fs::path& path, const std::string& strOutput)
{
    // The strict flags make ffmpeg give up on a decoding error instead of concealing it. Without
    // -copyts a late start would be shifted away and go unnoticed.
    return RunCleanly(Split("ffmpeg -nostdin -v error -xerror -err_detect explode -copyts -threads 1 -i")
                      + CArguments{path} + Split(strOutput + " -"));
}

std::string RunProbe(const fs::path& path, const std::string& strOptions)
{
    return RunCleanly(Split("ffprobe -v error " + strOptions) + CArguments{path});
}

// Counts changes of sign, two to a period. 200 changes in the 1600 samples give 200 / 2 * 16000 /
// 1600 = 1000 Hz, and one change more or less moves the result by 5 Hz. The caller must provide
// kPitchSamples samples.
double MeasurePitch(const float* pSamples)
{
    int nCrossings = 0;
    for (int n = 1; n < kPitchSamples; ++n)
        nCrossings += (pSamples[n - 1] < 0) != (pSamples[n] < 0) ? 1 : 0;
    return nCrossings / 2.0 * kSampleRate / kPitchSamples;
}

} // namespace

SProbe Probe(const fs::path& path)
{
    SProbe probe;
    CFields section;
    // An opening tag clears the fields and a closing tag files them. The closing tag of any other
    // kind of stream falls through to Add, which ignores a line without an equals sign.
    for (const std::string& strLine : Split(RunProbe(path, "-show_streams -show_format"), '\n')) {
        if (strLine == "[STREAM]" || strLine == "[FORMAT]")
            section = {};
        else if (strLine == "[/FORMAT]")
            probe.format = section;
        else if (strLine == "[/STREAM]" && section.Text("codec_type") == "video")
            probe.video.push_back(section);
        else if (strLine == "[/STREAM]" && section.Text("codec_type") == "audio")
            probe.audio.push_back(section);
        else
            section.Add(strLine);
    }
    return probe;
}

void DecodeFully(const fs::path& path)
{
    // The question marks make both maps optional, so a file with only sound or only pictures is
    // accepted.
    Decode(path, "-map 0:v? -map 0:a? -enc_time_base -1 -f null");
}

std::vector<SFrame> DecodeFrames(const fs::path& path)
{
    // Two lines a frame: "frame:0 pts:0 pts_time:0", then "lavfi.signalstats.YAVG=126".
    const std::string strFilters = "scale=16:16:flags=area,format=yuvj420p,signalstats,"
                                   "metadata=print:key=lavfi.signalstats.YAVG:file=-";
    const CArguments lines = Split(Decode(path, "-map 0:v:0 -enc_time_base -1 -vf " + strFilters + " -f null"), '\n');
    std::vector<SFrame> frames;
    // Takes lines in pairs and ignores an unpaired last one. stoi drops the fraction of the
    // brightness, so 220.9 counts as 220 and is not yet white.
    for (size_t n = 0; n + 1 < lines.size(); n += 2)
        frames.push_back({std::stod(Split(lines[n], ':').back()), std::stoi(Split(lines[n + 1], '=').back())});
    return frames;
}

std::optional<double> FindFlash(const std::vector<SFrame>& frames)
{
    const auto flash = std::ranges::find_if(frames, [](const SFrame& frame) { return frame.nBrightness > kWhite; });
    return flash == frames.end() ? std::nullopt : std::optional(flash->fTime);
}

SSound DecodeSound(const fs::path& path, size_t nTrack)
{
    // Silence fills what the timestamps leave open, from 0 on, so a sample's index is its time.
    const std::string strFilter =
        "aresample=" + std::to_string(kSampleRate) + ":async=1:min_hard_comp=0.02:first_pts=0";
    const std::string strBytes =
        Decode(path, "-map 0:a:" + std::to_string(nTrack) + " -af " + strFilter + " -ac 1 -f f32le");
    // The division drops an incomplete sample at the end.
    std::vector<float> samples(strBytes.size() / sizeof(float));
    std::memcpy(samples.data(), strBytes.data(), samples.size() * sizeof(float));

    SSound sound;
    sound.fLength = static_cast<double>(samples.size()) / kSampleRate;
    const auto beep = std::ranges::find_if(samples, [](float fSample) { return std::abs(fSample) > kLoud; });
    // If nothing is loud, beep is the end and the difference is 0. A beep with less than a tenth
    // of a second after it is also left out, as MeasurePitch would read past the samples.
    if (samples.end() - beep >= kPitchSamples) {
        sound.fBeep = static_cast<double>(beep - samples.begin()) / kSampleRate;
        sound.fPitch = MeasurePitch(&*beep);
    }
    return sound;
}

int SColour::DistanceTo(const SColour& other) const
{
    return std::max({std::abs(nRed - other.nRed), std::abs(nGreen - other.nGreen), std::abs(nBlue - other.nBlue),
                     std::abs(nAlpha - other.nAlpha)});
}

std::ostream& operator<<(std::ostream& stream, const SColour& colour)
{
    return stream << "rgba(" << colour.nRed << ", " << colour.nGreen << ", " << colour.nBlue << ", " << colour.nAlpha
                  << ")";
}

SColour SPicture::At(int nX, int nY) const
{
    // Rows follow each other without padding, four bytes to a pixel: (40, 30) in a picture 320
    // wide starts at (30 * 320 + 40) * 4 = 38560.
    const size_t nOffset = (static_cast<size_t>(nY) * nWidth + nX) * 4;
    const auto channel = [&](size_t nChannel) { return static_cast<unsigned char>(strRgba.at(nOffset + nChannel)); };
    return {channel(0), channel(1), channel(2), channel(3)};
}

SPicture DecodePicture(const fs::path& path)
{
    const std::string strImage = Decode(path, "-map 0:v:0 -frames:v 1 -pix_fmt rgba -c:v pam -f image2pipe");
    const auto after = [&](std::string_view strWord) {
        return strImage.substr(strImage.find(strWord) + strWord.size());
    };
    // stoi skips the blank after each keyword and stops at the line's end. All that follows the
    // header is pixel data.
    return {std::stoi(after("WIDTH")), std::stoi(after("HEIGHT")), after("ENDHDR\n")};
}
