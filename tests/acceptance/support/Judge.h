// Holds an MP4 file against what a clip of Clip.h should have become. Each difference is a failure of the test.
// Every stream is decoded to its end; an error of the decoder throws.
#pragma once

#include "tests/acceptance/support/Files.h"

#include <optional>

struct SExpectedVideo {
    int nWidth = 0;
    int nHeight = 0;
    double fShape = 0; // width over height as displayed
    double fFrameRate = 0;
    int nBitrate = 0; // 0 leaves it to the encoder
    int nLevel = 0;   // of H.264 Baseline; 0 stands for MPEG-4 Simple
};

struct SExpectedAudio {
    int nTracks = 0;
    int nChannels = 0; // at least
    int nBitrate = 0;  // 0 leaves it to the encoder
};

void Judge(const fs::path& path, const std::optional<SExpectedVideo>& video, const SExpectedAudio& audio);
