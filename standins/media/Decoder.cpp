/*
 * Decodes compressed packets with FFmpeg into plain pictures or interleaved sound. CDecoderRun
 * feeds the decoder, empties it after each packet and passes every frame to the derived class's
 * Convert, whose packet goes to the sink. Refused packets go to Conceal, which does nothing for
 * video and puts out silence for audio. Two tallies of good and damaged results build up over the
 * run, and Drain judges them at the end. CDecoder describes the possible outputs and opens the run
 * that fits the kind of stream.
 */
#include "standins/media/Decoder.h"

#include "standins/media/Picture.h"
#include "standins/media/Resampler.h"

#include <vfwmsgs.h>

#include <algorithm>

namespace {

// AMR marks silence with frames of a few bytes. They are no damage, but FFmpeg's decoders refuse them.
bool IsPauseInSpeech(AVCodecID codec, const AVPacket& packet)
{
    constexpr int kSilenceDescriptorSize = 6;
    // Decode answers false for these before any tally is touched, so the pause becomes silence
    // through Conceal without counting as damage.
    return (codec == AV_CODEC_ID_AMR_NB || codec == AV_CODEC_ID_AMR_WB) && packet.size <= kSilenceDescriptorSize;
}

class CDecoderRun : public CCodecRun {
public:
    CDecoderRun(const SStreamFormat& input, SStreamFormat output, PacketSink sink)
        : m_Output(std::move(output)), m_Sink(std::move(sink)),
          m_pContext(NewCodecContext(avcodec_find_decoder(input.codec)))
    {
        // The stream's parameters have to be in the context before avcodec_open2, which sets the
        // decoder up from them.
        input.CopyTo(*m_pContext);
        m_pContext->pkt_timebase = kTimeBase;
        m_pContext->max_pixels = kMaxPixels;
        m_pContext->thread_count = input.IsVideo() ? 0 : 1; // 0: one for each processor
        CheckAv(avcodec_open2(m_pContext.get(), nullptr, nullptr));
    }

    void Process(CPacket pPacket) override
    {
        if (!Decode(pPacket.get()))
            Conceal(*pPacket);
    }

    void Drain() override
    {
        Decode(nullptr);
        // A player skips a few damaged frames. When most are, the result would not be the user's file.
        if (m_nDamaged > m_nDecoded)
            ThrowComError(VFW_E_INVALID_FILE_FORMAT);
    }

protected:
    // The frame as a packet of the output stream; null for one that is of no use.
    virtual CPacket Convert(CFrame pFrame) = 0;
    // Stands in for a packet that the decoder refused.
    virtual void Conceal(const AVPacket&) {}

    const SStreamFormat m_Output;
    const PacketSink m_Sink;

private:
    // False if the packet was refused.
    bool Decode(const AVPacket* pPacket)
    {
        if (pPacket && IsPauseInSpeech(m_pContext->codec_id, *pPacket))
            return false;
        // A null packet starts the decoder's flush. Since the loop below reads until the decoder
        // has no more to give, the next packet finds room and is not turned away with EAGAIN.
        const bool bTaken = Tolerate(avcodec_send_packet(m_pContext.get(), pPacket));
        for (;;) {
            CFrame pFrame = NewFrame();
            const int nResult = avcodec_receive_frame(m_pContext.get(), pFrame.get());
            if (nResult == AVERROR(EAGAIN) || nResult == AVERROR_EOF)
                return bTaken;
            if (Tolerate(nResult))
                Emit(Convert(std::move(pFrame)));
        }
    }

    bool Tolerate(int nResult)
    {
        // Lack of memory says nothing about the file, so it is kept apart from the damage.
        if (nResult == AVERROR(ENOMEM))
            CheckAv(nResult);
        m_nDamaged += nResult < 0;
        return nResult >= 0;
    }

    void Emit(CPacket pPacket)
    {
        // A frame that Convert could not use weighs as much as a refused packet.
        ++(pPacket ? m_nDecoded : m_nDamaged);
        if (pPacket) {
            // Each decoded packet stands on its own, so each is a key frame.
            pPacket->flags = AV_PKT_FLAG_KEY;
            m_Sink(std::move(pPacket));
        }
    }

    CCodecContext m_pContext;
    int64_t m_nDecoded = 0;
    int64_t m_nDamaged = 0;
};

class CVideoDecoderRun : public CDecoderRun {
public:
    CVideoDecoderRun(const SStreamFormat& input, const SStreamFormat& output, PacketSink sink)
        : CDecoderRun(input, output, std::move(sink)),
          m_nQuarterTurns((input.nQuarterTurns - output.nQuarterTurns) & 3),
          m_Scaler(input.nWidth, input.nHeight, static_cast<AVPixelFormat>(output.nLayout))
    {
    }

private:
    CPacket Convert(CFrame pFrame) override
    {
        CPacket pPacket = m_Pool.NewPacket(m_Output.GetUnitSize());

        // The length of one frame at the stream's rate, 1/25 of a second for 25 frames a second,
        // used when the frame has no duration of its own.
        const int64_t nNominal = av_rescale_q(1, av_inv_q(m_Output.GetFrameRate()), kTimeBase);
        // A frame without a timestamp follows on the end of the one before, or starts at 0. The
        // times have to be read before pFrame is moved into the scaler.
        pPacket->pts = pFrame->best_effort_timestamp != AV_NOPTS_VALUE ? pFrame->best_effort_timestamp : m_nNext;
        pPacket->duration = pFrame->pkt_duration > 0 ? pFrame->pkt_duration : nNominal;
        m_nNext = pPacket->pts + pPacket->duration;

        // The scaler also absorbs a change of size in the middle of the stream.
        const CFrame pPicture = m_Scaler.Scale(std::move(pFrame));
        // A frame laid over the packet's own bytes, so the copy below fills the packet.
        const CFrame pTarget = PictureOf(*pPacket, m_Output);
        if (m_nQuarterTurns == 0)
            CheckAv(av_frame_copy(pTarget.get(), pPicture.get()));
        else
            CopyTurned(*pPicture, *pTarget, m_nQuarterTurns);
        return pPacket;
    }

    const int m_nQuarterTurns;
    CScaler m_Scaler;
    CPacketPool m_Pool;
    int64_t m_nNext = 0;
};

class CAudioDecoderRun : public CDecoderRun {
public:
    CAudioDecoderRun(const SStreamFormat& input, const SStreamFormat& output, PacketSink sink)
        : CDecoderRun(input, output, std::move(sink)), m_Resampler(output)
    {
    }

private:
    CPacket Convert(CFrame pFrame) override
    {
        // Described anew for each frame, because rate, channels or format may change within a
        // stream. The mask is read only for native order, as the union holds something else for a
        // custom one.
        SStreamFormat source;
        source.kind = AVMEDIA_TYPE_AUDIO;
        source.nLayout = pFrame->format;
        source.nSampleRate = pFrame->sample_rate;
        source.nChannels = pFrame->ch_layout.nb_channels;
        source.nChannelMask = pFrame->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? pFrame->ch_layout.u.mask : 0;
        if (!source.IsComplete())
            return nullptr;

        const CFrame pSound = m_Resampler.Convert(source, pFrame->extended_data, pFrame->nb_samples);
        // The sound is interleaved, so plane 0 holds it all: 1024 samples of stereo float are 1024
        // * 8 = 8192 bytes.
        CPacket pPacket =
            NewPacket({pSound->data[0], static_cast<size_t>(pSound->nb_samples) * m_Output.GetUnitSize()});
        // May be AV_NOPTS_VALUE; CAudioEncoderRun takes such a packet as following directly on the
        // last.
        pPacket->pts = pFrame->best_effort_timestamp;
        pPacket->duration = av_rescale(pSound->nb_samples, kSecond, m_Output.nSampleRate);
        return pPacket;
    }

    // Silence of the same length keeps the rest of the sound in its place.
    void Conceal(const AVPacket& refused) override
    {
        // A missing duration gives no silence, and a very long one is cut to a second, which
        // bounds the buffer. At 8000 Hz, 20 ms becomes 160 samples.
        const int64_t nDuration = std::clamp<int64_t>(refused.duration, 0, kSecond);
        const std::vector<uint8_t> silence(av_rescale(nDuration, m_Output.nSampleRate, kSecond)
                                           * m_Output.GetUnitSize());
        CPacket pPacket = NewPacket(silence);
        pPacket->pts = refused.pts;
        pPacket->duration = nDuration;
        // Goes past Emit, so that silence does not count as decoded sound and hide the damage from
        // Drain.
        m_Sink(std::move(pPacket));
    }

    CResampler m_Resampler;
};

SStreamFormat Decoded(const SStreamFormat& input, int nLayout)
{
    SStreamFormat output = input;
    output.bDecoded = true;
    output.codec = AV_CODEC_ID_NONE;
    output.nCodecTag = 0;
    output.nLayout = nLayout;
    // These bytes configure the decoder and mean nothing for plain output.
    output.extradata.clear();
    if (output.colorSpace == AVCOL_SPC_RGB) // the scaler makes YUV of it by this matrix
        output.colorSpace = AVCOL_SPC_SMPTE170M;
    return output;
}

SStreamFormat Upright(SStreamFormat format)
{
    // An odd number of turns makes 1920x1080 into 1080x1920 and a pixel aspect of 4:3 into 3:4;
    // two turns leave both alone. The turns become 0 in the result, from which CVideoDecoderRun
    // works out that it must turn the picture.
    if (std::exchange(format.nQuarterTurns, 0) % 2 != 0) {
        std::swap(format.nWidth, format.nHeight);
        format.pixelAspect = av_inv_q(format.pixelAspect);
    }
    return format;
}

} // namespace

bool CDecoder::Accepts(const SStreamFormat& input) const
{
    // An empty m_Codecs admits any codec of this kind for which FFmpeg has a decoder.
    return input.kind == m_Kind && !input.bDecoded && avcodec_find_decoder(input.codec)
           && (m_Codecs.empty() || std::ranges::count(m_Codecs, input.codec) != 0);
}

std::vector<SStreamFormat> CDecoder::Offer(const SStreamFormat& input) const
{
    if (input.IsVideo())
        return {Upright(Decoded(input, AV_PIX_FMT_YUV420P)), Decoded(input, AV_PIX_FMT_BGRA)};
    return {Decoded(input, AV_SAMPLE_FMT_FLT), Decoded(input, AV_SAMPLE_FMT_S16)};
}

std::unique_ptr<CCodecRun> CDecoder::Open(const SStreamFormat& input, const SStreamFormat& output,
                                          PacketSink sink) const
{
    if (input.IsVideo())
        return std::make_unique<CVideoDecoderRun>(input, output, std::move(sink));
    return std::make_unique<CAudioDecoderRun>(input, output, std::move(sink));
}
