// Decodes video to upright I420 or to RGB32, and audio to floating-point or 16-bit samples.
#pragma once

#include "standins/media/Codec.h"

class CDecoder : public CCodec {
public:
    // An empty list takes every codec of that kind that FFmpeg was built with.
    CDecoder(AVMediaType kind, std::vector<AVCodecID> codecs) : m_Kind(kind), m_Codecs(std::move(codecs)) {}

    bool Accepts(const SStreamFormat& input) const override;
    std::vector<SStreamFormat> Offer(const SStreamFormat& input) const override;
    std::unique_ptr<CCodecRun> Open(const SStreamFormat& input, const SStreamFormat& output,
                                    PacketSink sink) const override;

private:
    AVMediaType m_Kind;
    std::vector<AVCodecID> m_Codecs;
};
