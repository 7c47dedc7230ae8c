/*
 * Converts stream formats to media types and back. On the way out a subtype, tag and bit depth are
 * chosen first, then the format block is filled as a video or audio header, with the extra data
 * and a trailer of facts behind it. On the way back the trailer is tried first, and a type without
 * one is looked up by subtype in the table of decoded layouts. Both directions share that table,
 * so a new decoded layout needs one row there.
 */
#include "standins/codecs/MediaTypes.h"

#include "qtranscoder/external/Aricent.h"
#include "qtranscoder/external/Dicas.h"

#include <mmreg.h>

#include <algorithm>
#include <array>

namespace {

// Written and read as raw bytes, so SStreamFacts has to stay trivially copyable, and writer and
// reader have to agree on the layout of the whole struct.
struct STrailer {
    GUID mark;
    SStreamFacts facts;
    uint32_t nExtraSize; // of the extra data just before the trailer
};

// Tells a trailer from the ordinary tail of another filter's format block.
constexpr GUID kTrailerMark = "6F1D53B4-8C0A-4E57-9B42-D1A7E3C95F08"_guid;

struct SVendorSubtype {
    EVendor vendor;
    AVCodecID codec;
    GUID subtype;
};

// The two AMR codecs share one subtype per vendor, so the subtype alone does not tell them apart.
// ReadTrailer therefore takes the facts from the trailer and ignores the subtype.
constexpr SVendorSubtype kVendorSubtypes[] = {
    {EVendor::Dicas, AV_CODEC_ID_MPEG4, MEDIASUBTYPE_DicasMPEG4Video},
    {EVendor::Dicas, AV_CODEC_ID_H264, MEDIASUBTYPE_DicasAVC},
    {EVendor::Dicas, AV_CODEC_ID_H263, MEDIASUBTYPE_DicasH263},
    {EVendor::Dicas, AV_CODEC_ID_AAC, MEDIASUBTYPE_DicasAAC},
    {EVendor::Dicas, AV_CODEC_ID_AMR_NB, MEDIASUBTYPE_DicasAMR},
    {EVendor::Dicas, AV_CODEC_ID_AMR_WB, MEDIASUBTYPE_DicasAMR},
    {EVendor::Aricent, AV_CODEC_ID_MPEG4, MEDIASUBTYPE_AricentMPEG4VideoA},
    {EVendor::Aricent, AV_CODEC_ID_AAC, MEDIASUBTYPE_AricentAAC},
    {EVendor::Aricent, AV_CODEC_ID_AMR_NB, MEDIASUBTYPE_AricentAMR},
    {EVendor::Aricent, AV_CODEC_ID_AMR_WB, MEDIASUBTYPE_AricentAMR},
};

// The tag becomes the first 32 bits of a fixed GUID: WAVE_FORMAT_PCM, which is 1, gives
// 00000001-0000-0010-8000-00AA00389B71.
constexpr GUID SubtypeOfTag(DWORD nTag)
{
    GUID subtype = "00000000-0000-0010-8000-00AA00389B71"_guid;
    subtype.Data1 = nTag;
    return subtype;
}

struct SNaming {
    AVMediaType kind;
    int nLayout;
    GUID subtype;
    DWORD nTag;
    WORD nBits;
};

constexpr DWORD kI420 = MKTAG('I', '4', '2', '0');
constexpr DWORD kUnknownTag = 0xFFFF;

// RGB32 has a GUID of its own because BI_RGB is 0 and names no layout. I420 takes 12 bits a pixel:
// 8 for luma and 2 for each of the two quarter-size chroma planes.
constexpr SNaming kDecodedLayouts[] = {
    {AVMEDIA_TYPE_VIDEO, AV_PIX_FMT_YUV420P, SubtypeOfTag(kI420), kI420, 12},
    {AVMEDIA_TYPE_VIDEO, AV_PIX_FMT_BGRA, "E436EB7E-524F-11CE-9F53-0020AF0BA770"_guid, BI_RGB, 32}, // RGB32
    {AVMEDIA_TYPE_AUDIO, AV_SAMPLE_FMT_FLT, SubtypeOfTag(WAVE_FORMAT_IEEE_FLOAT), WAVE_FORMAT_IEEE_FLOAT, 32},
    {AVMEDIA_TYPE_AUDIO, AV_SAMPLE_FMT_S16, SubtypeOfTag(WAVE_FORMAT_PCM), WAVE_FORMAT_PCM, 16},
};

// How the stream is named to other filters.
SNaming NamingOf(const SStreamFormat& format, EVendor vendor)
{
    // The kind must match too, since pixel and sample formats are separate enums with overlapping
    // numbers: 1 is S16 for audio but YUYV422 for video.
    for (const SNaming& layout : kDecodedLayouts) {
        if (format.bDecoded && layout.kind == format.kind && layout.nLayout == format.nLayout)
            return layout;
    }

    // FFmpeg expects the list of tables to end with a null pointer.
    const std::array<const AVCodecTag*, 2> tables{
        format.IsVideo() ? avformat_get_riff_video_tags() : avformat_get_riff_audio_tags(), nullptr};
    // Raw video is one codec id for many pixel layouts, so a lookup by id would give them all the
    // same tag. The stream's own tag is used instead.
    const bool bOwnTag = format.codec == AV_CODEC_ID_RAWVIDEO;
    const DWORD nListed = bOwnTag ? format.nCodecTag : av_codec_get_tag(tables.data(), format.codec);
    // Zero means that no tag was found. Left as it is, it would read as BI_RGB in a video header.
    const DWORD nTag = nListed != 0 ? nListed : kUnknownTag;
    SNaming naming{format.kind, format.nLayout, SubtypeOfTag(nTag), nTag, static_cast<WORD>(format.nCodedBits)};
    // Only the subtype is the vendor's; the tag in the header stays the listed one. A pair without
    // a row, such as Aricent with H.264, keeps the subtype made from the tag.
    for (const SVendorSubtype& row : kVendorSubtypes) {
        if (row.vendor == vendor && row.codec == format.codec)
            naming.subtype = row.subtype;
    }
    return naming;
}

// A zeroed Block, followed by the extra data and the trailer.
template <class Block>
Block& NewBlock(CMediaType& type, REFGUID formatType, const SStreamFormat& format)
{
    // With a WAVEFORMATEX of 18 bytes and 5 bytes of extra data, the trailer starts at offset 23.
    // It may thus be unaligned, which is why it is copied with memcpy and not reached through a
    // typed pointer.
    const STrailer trailer{kTrailerMark, format, static_cast<uint32_t>(format.extradata.size())};
    Block& block = type.NewFormat<Block>(formatType, trailer.nExtraSize + sizeof trailer);
    BYTE* pTrailer = std::copy(format.extradata.begin(), format.extradata.end(), type.pbFormat + sizeof(Block));
    std::memcpy(pTrailer, &trailer, sizeof trailer);
    return block;
}

// What the header's 32-bit field can hold. A larger rate is none that a stream has: a container's reader gives one
// where the file left the rate unset, as a Vorbis header does with a negative number.
DWORD ToStatedBitrate(int64_t nBitrate)
{
    // A rate of -1 that was widened as an unsigned 32-bit number arrives as 4294967295. It would
    // fit a DWORD but lies above INT_MAX, so it becomes 0.
    return nBitrate > 0 && nBitrate <= INT_MAX ? static_cast<DWORD>(nBitrate) : 0;
}

void DescribeVideo(CMediaType& type, const SStreamFormat& format, const SNaming& naming)
{
    auto& info = NewBlock<VIDEOINFOHEADER>(type, FORMAT_VideoInfo, format);
    info.dwBitRate = ToStatedBitrate(format.nBitrate);
    // 25 frames a second give 400000 units of 100 ns. Without a rate the field keeps its zero, and
    // nothing is divided by zero.
    if (IsPositive(format.frameRate))
        info.AvgTimePerFrame = av_rescale_q(1, av_inv_q(format.frameRate), kTimeBase);
    // Counts the extra data but not the trailer: 30 bytes of extra data give 40 + 30 = 70.
    info.bmiHeader.biSize = static_cast<DWORD>(sizeof(BITMAPINFOHEADER) + format.extradata.size());
    info.bmiHeader.biWidth = format.nWidth;
    info.bmiHeader.biHeight = format.nHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = naming.nBits;
    info.bmiHeader.biCompression = naming.nTag;
    info.bmiHeader.biSizeImage = type.lSampleSize;
}

void DescribeAudio(CMediaType& type, const SStreamFormat& format, const SNaming& naming)
{
    auto& wave = NewBlock<WAVEFORMATEX>(type, FORMAT_WaveFormatEx, format);
    wave.wFormatTag = static_cast<WORD>(naming.nTag);
    wave.nChannels = static_cast<WORD>(format.nChannels);
    wave.nSamplesPerSec = format.nSampleRate;
    // Decoded audio with units of 4 bytes at 48000 Hz gives 192000 bytes a second; a coded stream
    // of 128000 bits gives 16000.
    wave.nAvgBytesPerSec =
        format.bDecoded ? type.lSampleSize * format.nSampleRate : ToStatedBitrate(format.nBitrate) / 8;
    wave.nBlockAlign = static_cast<WORD>(format.bDecoded ? type.lSampleSize : format.nBlockAlign);
    wave.wBitsPerSample = naming.nBits;
    // The field has 16 bits, so longer extra data is understated here. The trailer holds its full
    // length.
    wave.cbSize = static_cast<WORD>(std::min<size_t>(format.extradata.size(), UINT16_MAX));
}

std::optional<SStreamFormat> ReadTrailer(const CMediaType& type)
{
    STrailer trailer;
    // Also keeps the subtraction below from wrapping around.
    if (type.cbFormat < sizeof trailer)
        return std::nullopt;
    const size_t nBefore = type.cbFormat - sizeof trailer;
    std::memcpy(&trailer, type.pbFormat + nBefore, sizeof trailer);
    // An extra size beyond what precedes the trailer would put the start of the copy before the
    // block.
    if (trailer.mark != kTrailerMark || trailer.nExtraSize > nBefore)
        return std::nullopt;
    return SStreamFormat{trailer.facts, {type.pbFormat + nBefore - trailer.nExtraSize, type.pbFormat + nBefore}};
}

std::optional<SStreamFormat> ReadDecoded(const CMediaType& type)
{
    const auto* pLayout = std::ranges::find(kDecodedLayouts, type.subtype, &SNaming::subtype);
    if (pLayout == std::end(kDecodedLayouts))
        return std::nullopt;

    SStreamFormat format;
    format.kind = pLayout->kind;
    format.bDecoded = true;
    format.nLayout = pLayout->nLayout;
    // A format block of neither kind fills in nothing more; ToStreamFormat then leaves the verdict
    // to IsComplete.
    if (const auto* pInfo = type.GetFormat<VIDEOINFOHEADER>(FORMAT_VideoInfo)) {
        format.nWidth = pInfo->bmiHeader.biWidth;
        format.nHeight = pInfo->bmiHeader.biHeight;
        // A frame time of a millisecond or less, zero included, leaves the rate unset. 400000
        // gives 10000000 / 400000 = 25.
        if (pInfo->AvgTimePerFrame > kSecond / 1000)
            format.frameRate = ToFrameRate(static_cast<double>(kSecond) / static_cast<double>(pInfo->AvgTimePerFrame));
    }
    // The PCM subtype covers other sample sizes as well. For 24-bit PCM the rate and channels stay
    // unset, since the table's layout is 16-bit.
    if (const auto* pWave = type.GetFormat<WAVEFORMATEX>(FORMAT_WaveFormatEx);
        pWave && pWave->wBitsPerSample == pLayout->nBits) {
        format.nSampleRate = static_cast<int>(pWave->nSamplesPerSec);
        format.nChannels = pWave->nChannels;
    }
    return format;
}

} // namespace

CMediaType ToMediaType(const SStreamFormat& format, EVendor vendor)
{
    const SNaming naming = NamingOf(format, vendor);
    CMediaType type(format.IsVideo() ? MEDIATYPE_Video : MEDIATYPE_Audio, naming.subtype);
    type.bFixedSizeSamples = format.bDecoded;
    type.bTemporalCompression = !format.bDecoded;
    // Has to be set before the Describe functions run, as they copy it into the header.
    type.lSampleSize = format.bDecoded ? format.GetUnitSize() : 0;
    format.IsVideo() ? DescribeVideo(type, format, naming) : DescribeAudio(type, format, naming);
    return type;
}

std::vector<CMediaType> ToMediaTypes(const std::vector<SStreamFormat>& formats, EVendor vendor)
{
    std::vector<CMediaType> types(formats.size());
    std::ranges::transform(formats, types.begin(), [&](const auto& format) { return ToMediaType(format, vendor); });
    return types;
}

std::optional<SStreamFormat> ToStreamFormat(const CMediaType& type)
{
    std::optional<SStreamFormat> format = ReadTrailer(type);
    if (!format)
        format = ReadDecoded(type);
    // An incomplete format from a trailer ends here too; ReadDecoded is not tried after it.
    return format && format->IsComplete() ? format : std::nullopt;
}

SStreamFormat ToAgreedStreamFormat(const CMediaType& type)
{
    std::optional<SStreamFormat> format = ToStreamFormat(type);
    if (!format)
        ThrowComError(VFW_E_INVALIDMEDIATYPE);
    return *std::move(format);
}
