// What a video or audio stream holds, compressed or decoded.
#pragma once

#include "standins/media/Ffmpeg.h"

#include <vector>

// Plain data, so that it can travel inside a media type.
struct SStreamFacts {
    AVMediaType kind = AVMEDIA_TYPE_UNKNOWN;
    // A decoded stream has no codec: its packets are tightly packed pictures, or interleaved samples, in nLayout.
    bool bDecoded = false;
    AVCodecID codec = AV_CODEC_ID_NONE;
    uint32_t nCodecTag = 0;
    int nLayout = -1; // an AVPixelFormat or an AVSampleFormat
    int nCodedBits = 0;
    int64_t nBitrate = 0;

    int nWidth = 0;
    int nHeight = 0;
    AVRational frameRate{0, 1};
    AVRational pixelAspect{1, 1};
    int nQuarterTurns = 0; // clockwise, to show the picture upright
    AVColorSpace colorSpace = AVCOL_SPC_UNSPECIFIED;
    AVColorPrimaries colorPrimaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic colorTransfer = AVCOL_TRC_UNSPECIFIED;

    int nSampleRate = 0;
    int nChannels = 0;
    uint64_t nChannelMask = 0;
    int nBlockAlign = 0;
};

struct SStreamFormat : SStreamFacts {
    static SStreamFormat From(const AVCodecParameters& parameters);
    static SStreamFormat From(const AVCodecContext& encoder);
    void CopyTo(AVCodecParameters& parameters) const;
    void CopyTo(AVCodecContext& decoder) const;

    bool IsVideo() const noexcept { return kind == AVMEDIA_TYPE_VIDEO; }
    // Whether size or sampling are known and within reason.
    bool IsComplete() const noexcept;
    AVRational GetFrameRate() const noexcept { return IsPositive(frameRate) ? frameRate : AVRational{25, 1}; }
    AVRational GetDisplayAspect() const noexcept { return av_mul_q(pixelAspect, {nWidth, nHeight}); }
    AVChannelLayout GetChannelLayout() const noexcept;
    // The bytes of one decoded picture, or of one decoded sample of every channel.
    int GetUnitSize() const noexcept;

    std::vector<uint8_t> extradata;
};

// The exact rate that a rounded one stands for: 29.97 is 30000/1001.
AVRational ToFrameRate(double fFramerate);
