// Decoded pictures: as frames, as packets, and from one size and layout to another.
#pragma once

#include "platform/Handle.h"
#include "standins/media/StreamFormat.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <tuple>

// A frame that shows the picture in a packet of a decoded stream, and shares its bytes.
CFrame PictureOf(const AVPacket& packet, const SStreamFormat& format);

// Writes a planar YUV 4:2:0 picture into another, turned clockwise.
void CopyTurned(const AVFrame& source, AVFrame& target, int nQuarterTurns);

class CScaler {
public:
    CScaler(int nWidth, int nHeight, AVPixelFormat layout) : m_Target(nWidth, nHeight, layout) {}

    // The picture in the scaler's size and layout; the same one if it has them already.
    CFrame Scale(CFrame pSource);

private:
    using Shape = std::tuple<int, int, int>;

    const Shape m_Target;
    Shape m_Source;
    COwned<SwsContext*, sws_freeContext> m_pContext;
};
