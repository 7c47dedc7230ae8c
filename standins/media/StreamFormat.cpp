/*
 * Translates between the program's own stream description and FFmpeg's codec parameters, and
 * judges and measures what a description holds. Both directions have one field mapping, on
 * AVCodecParameters; the overloads for a codec context go through a temporary set of parameters,
 * which is freed on return.
 */
#include "standins/media/StreamFormat.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

using CParameters = CAvOwned<AVCodecParameters, avcodec_parameters_free>;

constexpr int kMaxSide = 16384;
constexpr int kMinSampleRate = 1000;
constexpr int kMaxSampleRate = 768'000;
constexpr int kMaxChannels = 32;

CParameters NewParameters()
{
    return CParameters(CheckAlloc(avcodec_parameters_alloc()));
}

} // namespace

SStreamFormat SStreamFormat::From(const AVCodecParameters& parameters)
{
    SStreamFormat format;
    format.kind = parameters.codec_type;
    format.codec = parameters.codec_id;
    format.nCodecTag = parameters.codec_tag;
    format.nLayout = parameters.format;
    format.nCodedBits = parameters.bits_per_coded_sample;
    format.nBitrate = parameters.bit_rate;
    format.nWidth = parameters.width;
    format.nHeight = parameters.height;
    // An unknown aspect, which FFmpeg gives as 0/1, leaves the default of square pixels in place.
    if (IsPositive(parameters.sample_aspect_ratio))
        format.pixelAspect = parameters.sample_aspect_ratio;
    format.colorSpace = parameters.color_space;
    format.colorPrimaries = parameters.color_primaries;
    format.colorTransfer = parameters.color_trc;
    format.nSampleRate = parameters.sample_rate;
    format.nChannels = parameters.ch_layout.nb_channels;
    // The union holds a mask only in native order. In other orders the mask stays 0, and
    // GetChannelLayout falls back on the channel count.
    if (parameters.ch_layout.order == AV_CHANNEL_ORDER_NATIVE)
        format.nChannelMask = parameters.ch_layout.u.mask;
    format.nBlockAlign = parameters.block_align;
    format.extradata.assign(parameters.extradata, parameters.extradata + parameters.extradata_size);
    return format;
}

SStreamFormat SStreamFormat::From(const AVCodecContext& encoder)
{
    const CParameters pParameters = NewParameters();
    CheckAv(avcodec_parameters_from_context(pParameters.get(), &encoder));
    SStreamFormat format = From(*pParameters);
    // The mapping from parameters reads no frame rate, so it is taken from the encoder itself.
    format.frameRate = encoder.framerate;
    return format;
}

void SStreamFormat::CopyTo(AVCodecParameters& parameters) const
{
    parameters.codec_type = kind;
    parameters.codec_id = codec;
    parameters.codec_tag = nCodecTag;
    parameters.format = nLayout;
    parameters.bits_per_coded_sample = nCodedBits;
    parameters.bit_rate = nBitrate;
    if (IsVideo()) {
        parameters.width = nWidth;
        parameters.height = nHeight;
        parameters.sample_aspect_ratio = pixelAspect;
        parameters.color_space = colorSpace;
        parameters.color_primaries = colorPrimaries;
        parameters.color_trc = colorTransfer;
    } else {
        parameters.sample_rate = nSampleRate;
        // A plain assignment will do: layouts made from a mask or by default own no memory.
        parameters.ch_layout = GetChannelLayout();
        parameters.block_align = nBlockAlign;
    }
    // The buffer comes from FFmpeg's allocator because avcodec_parameters_free releases it, and
    // has zeroed padding because bitstream readers may read past the end. The parameters must come
    // in without extradata, or the earlier buffer is lost.
    if (!extradata.empty()) {
        parameters.extradata =
            static_cast<uint8_t*>(CheckAlloc(av_mallocz(extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE)));
        parameters.extradata_size = static_cast<int>(extradata.size());
        std::copy(extradata.begin(), extradata.end(), parameters.extradata);
    }
}

void SStreamFormat::CopyTo(AVCodecContext& decoder) const
{
    const CParameters pParameters = NewParameters();
    CopyTo(*pParameters);
    CheckAv(avcodec_parameters_to_context(&decoder, pParameters.get()));
}

bool SStreamFormat::IsComplete() const noexcept
{
    const auto within = [](int64_t nValue, int64_t nMin, int64_t nMax) { return nValue >= nMin && nValue <= nMax; };
    // The sides and their product are limited separately. Any kind but video and audio is
    // incomplete.
    if (IsVideo())
        return within(nWidth, 1, kMaxSide) && within(nHeight, 1, kMaxSide) && int64_t{nWidth} * nHeight <= kMaxPixels;
    return kind == AVMEDIA_TYPE_AUDIO && within(nSampleRate, kMinSampleRate, kMaxSampleRate)
           && within(nChannels, 1, kMaxChannels);
}

AVChannelLayout SStreamFormat::GetChannelLayout() const noexcept
{
    AVChannelLayout layout{};
    // Files name odd speakers for one or two channels, and mean mono and stereo.
    if (nChannels > 2 && std::popcount(nChannelMask) == nChannels)
        av_channel_layout_from_mask(&layout, nChannelMask);
    else
        av_channel_layout_default(&layout, nChannels);
    // A mask counts only if it names as many speakers as there are channels: 0x3F with 6 channels
    // is kept, but with 8 channels the default layout for 8 is used.
    return layout;
}

int SStreamFormat::GetUnitSize() const noexcept
{
    // An alignment of 1 means rows without padding: 1920x1080 in YUV420P takes 3110400 bytes.
    // Sixteen-bit stereo takes 2 * 2 = 4.
    return IsVideo() ? av_image_get_buffer_size(static_cast<AVPixelFormat>(nLayout), nWidth, nHeight, 1)
                     : av_get_bytes_per_sample(static_cast<AVSampleFormat>(nLayout)) * nChannels;
}

AVRational ToFrameRate(double fFramerate)
{
    // 29.97 rounds to 30, and 30000/1001 is within 0.0001 of it, so that is the result. For 25 the
    // candidate 25000/1001 is about 0.025 off, so 25/1 is returned.
    const int nNominal = static_cast<int>(std::lround(fFramerate));
    const AVRational television{nNominal * 1000, 1001};
    return std::abs(fFramerate - av_q2d(television)) < 1e-4 ? television : av_d2q(fFramerate, 10'000);
}
