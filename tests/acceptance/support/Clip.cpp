/*
 * Turns the description of a clip into an ffmpeg command and has the fixture functions run it.
 * Picture and sound are synthesized by filter graphs, which become inputs of one command together
 * with a stream map, default options and the clip's own codec options. AMR sound takes a detour
 * through a WAV file and sox and is then copied. The graphs are cut at spaces on their way into
 * the command, so neither they nor a clip's filters may contain one.
 */
#include "tests/acceptance/support/Clip.h"

#include <algorithm>
#include <sstream>

namespace {

constexpr double kSignalSeconds = 0.3;

std::string DescribePicture(const SClip& clip)
{
    std::ostringstream graph;
    // Noise is laid under the boxes, so these stay plain, and the white flash comes after both and
    // covers them. At 400x300 each box measures 100x75, and the blue one starts at 300,225.
    graph << "testsrc2=s=" << clip.nWidth << 'x' << clip.nHeight << ":r=" << clip.fFrameRate << ":d=" << kClipSeconds
          << ",noise=c0s=20:c0f=t"
          << ",drawbox=0:0:iw/4:ih/4:red:fill,drawbox=iw*3/4:ih*3/4:iw/4:ih/4:blue:fill"
          << ",drawbox=c=white:t=fill:enable='between(t," << kSignalTime << ',' << kSignalTime + kSignalSeconds << ")'"
          << ",scale=" << clip.nWidth << ':' << clip.nHeight << ",setsar=1,"; // the source itself has even sides only
    if (clip.fShape > 0)
        graph << "setdar=" << clip.fShape << ',';
    graph << clip.strVideoFilter;
    return graph.str();
}

std::string DescribeSound(const SClip& clip, int nTrack)
{
    std::ostringstream graph;
    graph << "aevalsrc='";
    // On the first sample, st() stores the channel's number plus one as the seed of random(0), so
    // channels differ but repeat from run to run. The noise stays within 0.05 of zero, and the
    // beep reaches 0.7.
    for (int nChannel = 0; nChannel < clip.nChannels; ++nChannel)
        graph << (nChannel ? "|" : "") << "if(n,0,st(0," << nChannel + 1 << "));0.1*(random(0)-0.5)+0.7*sin(2*PI*"
              << GetBeepPitch(nTrack) << "*t)*between(t," << kSignalTime << ',' << kSignalTime + kSignalSeconds << ')';
    graph << "':s=" << clip.nSampleRate << ":d=" << kClipSeconds << ',' << clip.strAudioFilter;
    return graph.str();
}

fs::path MakeAmr(int nTrack)
{
    // AMR narrowband is mono at 8000 Hz, so the sound is made that way.
    const SClip clip{.strExtension = "", .strCodecs = "", .nSampleRate = 8000, .nChannels = 1};
    const fs::path sound = FfmpegFixture("sound.wav", {"-f", "lavfi", "-i", DescribeSound(clip, nTrack)});
    return SoxFixture("sound.amr", {sound, "-t", "amr-nb", "-C", "7"});
}

} // namespace

fs::path MakeClip(const SClip& clip)
{
    CArguments codecs = Split(clip.strCodecs);
    const bool bAmr = std::ranges::count(codecs, "amr") > 0;
    std::ranges::replace(codecs, std::string("amr"), std::string("copy"));

    CArguments inputs;
    CArguments maps;
    // Every call adds two words to maps, so half its size is the index of the input just added: 0,
    // then 1. Without explicit maps ffmpeg would pick a single audio stream.
    const auto add = [&](const CArguments& input) {
        inputs = inputs + input;
        maps = maps + CArguments{"-map", std::to_string(maps.size() / 2)};
    };
    if (std::ranges::count(codecs, "-c:v") > 0)
        add(Split("-f lavfi -i " + DescribePicture(clip)));
    for (int nTrack = 0; nTrack < clip.nTracks; ++nTrack)
        add(bAmr ? CArguments{"-i", MakeAmr(nTrack)} : Split("-f lavfi -i " + DescribeSound(clip, nTrack)));

    const CArguments defaults = Split("-copyts -threads 1 -b:v 3M -preset:v veryfast");
    const std::string strName = "clip." + clip.strExtension;
    // The clip's own options follow the defaults and so override them: -b:v 10k wins over 3M.
    const fs::path path = FfmpegFixture(strName, inputs + maps + defaults + codecs);
    return clip.strRemux.empty() ? path
                                 : FfmpegFixture(strName, CArguments{"-i", path, "-c", "copy"} + Split(clip.strRemux));
}

fs::path RepeatClip(const SClip& clip, int nTimes)
{
    // The option counts the additional rounds, so five times takes 4, and it must precede the
    // input it applies to.
    return FfmpegFixture("repeated." + clip.strExtension,
                         {"-stream_loop", std::to_string(nTimes - 1), "-i", MakeClip(clip), "-c", "copy"});
}
