// Generated clips whose content shows what a transcode did to them.
//
// The picture is busy, so that an encoder has use for its bit rate, with a red box at the top left and a blue one at
// the bottom right. The sound is quiet noise. At kSignalTime the picture flashes white and every track beeps.
#pragma once

#include "tests/acceptance/support/Files.h"

constexpr double kClipSeconds = 4;
constexpr double kSignalTime = 2;

constexpr int GetBeepPitch(int nTrack)
{
    return 1000 + 600 * nTrack;
}

struct SClip {
    std::string strExtension;
    std::string strCodecs; // ffmpeg's output options; the clip has video if they hold -c:v. "-c:a amr" is made by sox.
    int nWidth = 400;
    int nHeight = 300;
    double fFrameRate = 25;
    double fShape = 0; // width over height as displayed; 0 for square pixels
    int nTracks = 1;
    int nSampleRate = 44100;
    int nChannels = 2;
    std::string strVideoFilter = "null";
    std::string strAudioFilter = "anull";
    std::string strRemux = {}; // options that ffmpeg takes only while it copies streams
};

// Clips that several tests convert: H.264 with AAC, and a phone's H.263 with AMR.
inline constexpr char kH264[] = "-c:v libx264 -bf 0 -c:a aac";
inline const SClip kPhoneClip = {.strExtension = "3gp",
                                 .strCodecs = "-c:v h263 -c:a amr",
                                 .nWidth = 352,
                                 .nHeight = 288,
                                 .nSampleRate = 8000,
                                 .nChannels = 1};

fs::path MakeClip(const SClip& clip);

// The clip played several times over, which costs no encoding.
fs::path RepeatClip(const SClip& clip, int nTimes);
