// What ffprobe and ffmpeg find in a media file. Every function throws if they report any error.
#pragma once

#include "tests/acceptance/support/Fields.h"
#include "tests/acceptance/support/Files.h"

#include <optional>
#include <ostream>

// The fields have ffprobe's names: codec_name, width, pix_fmt, bit_rate, duration...
struct SProbe {
    CFields format;
    std::vector<CFields> video;
    std::vector<CFields> audio;
};

SProbe Probe(const fs::path& path);

// Decodes every stream to its end.
void DecodeFully(const fs::path& path);

struct SFrame {
    double fTime = 0;    // in seconds
    int nBrightness = 0; // the mean, 0 to 255
};

// Every frame of the first video stream.
std::vector<SFrame> DecodeFrames(const fs::path& path);

// When the picture first turns white.
std::optional<double> FindFlash(const std::vector<SFrame>& frames);

struct SSound {
    double fLength = 0;          // in seconds
    std::optional<double> fBeep; // when it first turns loud
    double fPitch = 0;           // of the beep, in Hz
};

SSound DecodeSound(const fs::path& path, size_t nTrack = 0);

struct SColour {
    int nRed = 0;
    int nGreen = 0;
    int nBlue = 0;
    int nAlpha = 255;

    bool operator==(const SColour&) const = default;

    // The largest difference in any channel.
    int DistanceTo(const SColour& other) const;
};

std::ostream& operator<<(std::ostream& stream, const SColour& colour);

struct SPicture {
    int nWidth = 0;
    int nHeight = 0;
    std::string strRgba;

    SColour At(int nX, int nY) const;
};

// An image, or the first frame of a video.
SPicture DecodePicture(const fs::path& path);
