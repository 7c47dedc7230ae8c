/*
 * Turns decoded sound into AAC frames of the encoder's fixed size. CAudioEncoder picks the sample
 * rate, channels and bit rate, and each run then compares packet times with the count of input
 * samples taken, filling or skipping holes and cutting overlaps. What remains goes through the
 * resampler into a FIFO, from which whole frames are encoded. Two counters, one at the input's
 * rate and one at the output's, carry the position, and Drain must come last because it sends a
 * short frame and flushes the encoder.
 */
#include "standins/media/AudioEncoder.h"

#include "platform/Handle.h"
#include "standins/media/Resampler.h"

extern "C" {
#include <libavutil/audio_fifo.h>
}

#include <algorithm>

namespace {

constexpr int kSampleRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
constexpr int kMaxSampleRate = kSampleRates[std::size(kSampleRates) - 1];
constexpr int kMaxChannels = 2;
constexpr int kMaxBitsPerSample = 6; // AAC's limit of 6144 bits for a channel's 1024 samples
constexpr int kMinBitrate = 8000;
// 6 * 48000 * 2 = 576000, which also keeps the cast in SetBitrate within an int.
constexpr int kMaxBitrate = kMaxBitsPerSample * kMaxSampleRate * kMaxChannels;
constexpr double kDefaultBitsPerSample = 1.5;
// Containers round their times; only a larger difference from the count of samples is a hole or an overlap.
constexpr int64_t kMaxDrift = 60 * kSecond / 1000;
constexpr int64_t kSilenceChunk = 4096;

int ChannelsFor(const SStreamFormat& input)
{
    return std::min(input.nChannels, kMaxChannels);
}

// The stream starts at time 0 and stays in step with its timestamps, so that sound and picture stay together.
class CAudioEncoderRun : public CEncoderRun {
public:
    CAudioEncoderRun(const SStreamFormat& input, CCodecContext pContext, PacketSink sink)
        : CEncoderRun(input, std::move(pContext), std::move(sink)), m_Resampler(SStreamFormat::From(*m_pContext)),
          m_pWaiting(CheckAlloc(av_audio_fifo_alloc(m_pContext->sample_fmt, m_pContext->ch_layout.nb_channels, 1)))
    {
    }

    void Process(CPacket pPacket) override
    {
        const int64_t nSamples = pPacket->size / m_Input.GetUnitSize();
        const int64_t nDrift = DriftAt(pPacket->pts);
        if (nDrift > 0)
            Bridge(nDrift);
        // The part that lies before the current position is dropped. With a drift of -3000, a
        // packet of 4800 samples loses its first 3000, and one of 1024 is dropped whole.
        const int64_t nOverlap = std::clamp<int64_t>(-nDrift, 0, nSamples);
        Take(pPacket->data + nOverlap * m_Input.GetUnitSize(), nSamples - nOverlap);
    }

    void Drain() override
    {
        Queue(*m_Resampler.Drain());
        // Only the last frame may be shorter than frame_size, so the rest is encoded after the
        // resampler has given up its tail and before the flush.
        if (const int nLeft = av_audio_fifo_size(m_pWaiting.get()); nLeft > 0)
            EncodeWaiting(nLeft);
        Encode(nullptr);
    }

private:
    int64_t ToSamples(int64_t nTime) const { return av_rescale(nTime, m_Input.nSampleRate, kSecond); }

    int64_t DriftAt(int64_t nTime) const
    {
        const int64_t nDrift = nTime == AV_NOPTS_VALUE ? 0 : ToSamples(nTime) - m_nTaken;
        // Before anything is taken, even a small drift counts, which pins the start to time 0: at
        // 48000 Hz a first packet at 20 ms gets 960 samples of silence before it. Later, up to 60
        // ms, or 2880 samples, is ignored.
        return m_nTaken == 0 || std::abs(nDrift) > ToSamples(kMaxDrift) ? nDrift : 0;
    }

    void Bridge(int64_t nSamples)
    {
        if (nSamples > ToSamples(kMaxFilledGap)) {
            // A long gap is skipped without encoding silence. Each counter moves at its own rate:
            // 192000 samples at 96000 Hz are 96000 at 48000 Hz.
            m_nTaken += nSamples;
            m_nNextSample += av_rescale(nSamples, m_pContext->sample_rate, m_Input.nSampleRate);
            return;
        }
        const std::vector<uint8_t> silence(kSilenceChunk * m_Input.GetUnitSize());
        for (; nSamples > 0; nSamples -= kSilenceChunk)
            Take(silence.data(), std::min(nSamples, kSilenceChunk));
    }

    void Take(const uint8_t* pSamples, int64_t nSamples)
    {
        m_nTaken += nSamples;
        // One plane pointer is passed, so the input has to be interleaved.
        Queue(*m_Resampler.Convert(m_Input, &pSamples, static_cast<int>(nSamples)));
    }

    void Queue(const AVFrame& sound)
    {
        if (sound.nb_samples > 0)
            CheckAv(
                av_audio_fifo_write(m_pWaiting.get(), reinterpret_cast<void**>(sound.extended_data), sound.nb_samples));
        // With a frame size of 1024, 1500 waiting samples give one frame, and 476 stay for the
        // next call.
        while (av_audio_fifo_size(m_pWaiting.get()) >= m_pContext->frame_size)
            EncodeWaiting(m_pContext->frame_size);
    }

    void EncodeWaiting(int nSamples)
    {
        const CFrame pFrame = NewFrame();
        pFrame->format = m_pContext->sample_fmt;
        pFrame->ch_layout = m_pContext->ch_layout;
        pFrame->nb_samples = nSamples;
        // The time base is one output sample, so the pts is the plain count of samples sent or
        // skipped so far.
        pFrame->pts = std::exchange(m_nNextSample, m_nNextSample + nSamples);
        CheckAv(av_frame_get_buffer(pFrame.get(), 0));
        CheckAv(av_audio_fifo_read(m_pWaiting.get(), reinterpret_cast<void**>(pFrame->extended_data), nSamples));
        Encode(pFrame.get());
    }

    CResampler m_Resampler;
    COwned<AVAudioFifo*, av_audio_fifo_free> m_pWaiting;
    int64_t m_nTaken = 0;      // at the input's rate
    int64_t m_nNextSample = 0; // at the output's rate
};

} // namespace

void CAudioEncoder::SetBitrate(int64_t nBitrate)
{
    if (nBitrate != 0 && (nBitrate < kMinBitrate || nBitrate > kMaxBitrate))
        ThrowComError(E_INVALIDARG);
    m_nBitrate = static_cast<int>(nBitrate);
}

// The source's rate where AAC has it, doubled for as long as its frames could not hold the bit rate that was asked.
int CAudioEncoder::GetSampleRate(const SStreamFormat& input) const
{
    // The search stops before the last entry, so 96000 yields 48000 and not the end of the table;
    // 37800 yields 44100.
    int nRate = *std::lower_bound(std::begin(kSampleRates), std::end(kSampleRates) - 1, input.nSampleRate);
    // For 128000 bit/s in stereo at 8000 Hz, 5 * 8000 * 2 = 80000 is too little, and 16000 Hz with
    // 160000 is enough. Doubling stays within the table, and a bit rate of 0 never enters the
    // loop.
    while (m_nBitrate > (kMaxBitsPerSample - 1) * nRate * ChannelsFor(input) && nRate * 2 <= kMaxSampleRate)
        nRate *= 2;
    return nRate;
}

CCodecContext CAudioEncoder::Configure(const SStreamFormat& input) const
{
    CCodecContext pContext = NewCodecContext(avcodec_find_encoder(AV_CODEC_ID_AAC));
    pContext->sample_fmt = AV_SAMPLE_FMT_FLTP;
    pContext->sample_rate = GetSampleRate(input);
    pContext->time_base = {1, pContext->sample_rate};
    av_channel_layout_default(&pContext->ch_layout, ChannelsFor(input));
    const int nSamplesPerSecond = pContext->sample_rate * ChannelsFor(input);
    // The limit still matters where the rate could not be doubled: 576000 for mono at 48000 Hz
    // becomes 288000. The default for stereo there is 144000.
    pContext->bit_rate = m_nBitrate != 0 ? std::min(m_nBitrate, kMaxBitsPerSample * nSamplesPerSecond)
                                         : static_cast<int>(kDefaultBitsPerSample * nSamplesPerSecond);
    return pContext;
}

std::unique_ptr<CCodecRun> CAudioEncoder::NewRun(const SStreamFormat& input, CCodecContext pContext,
                                                 PacketSink sink) const
{
    return std::make_unique<CAudioEncoderRun>(input, std::move(pContext), std::move(sink));
}
