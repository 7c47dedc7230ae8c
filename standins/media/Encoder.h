// What the video and the audio encoder share.
#pragma once

#include "standins/media/Codec.h"

// A hole in a stream is filled, with the last picture or with silence, up to this length. A longer one stays a step
// in the times, so that one wild timestamp cannot ask for hours of output.
inline constexpr int64_t kMaxFilledGap = 10 * kSecond;

class CEncoder : public CCodec {
public:
    std::vector<SStreamFormat> Offer(const SStreamFormat& input) const override;
    std::unique_ptr<CCodecRun> Open(const SStreamFormat& input, const SStreamFormat& output,
                                    PacketSink sink) const override;

protected:
    // An encoder with the present settings, not yet opened.
    virtual CCodecContext Configure(const SStreamFormat& input) const = 0;
    virtual std::unique_ptr<CCodecRun> NewRun(const SStreamFormat& input, CCodecContext pContext,
                                              PacketSink sink) const = 0;

private:
    CCodecContext OpenContext(const SStreamFormat& input, bool bThreads) const;
};

class CEncoderRun : public CCodecRun {
protected:
    CEncoderRun(SStreamFormat input, CCodecContext pContext, PacketSink sink)
        : m_Input(std::move(input)), m_pContext(std::move(pContext)), m_Sink(std::move(sink))
    {
    }

    // Null drains the encoder.
    void Encode(const AVFrame* pFrame);

    const SStreamFormat m_Input;
    const CCodecContext m_pContext;

private:
    PacketSink m_Sink;
};
