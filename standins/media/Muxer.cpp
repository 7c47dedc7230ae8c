/*
 * Builds an MP4 file with FFmpeg, whose output passes through a buffered stream to the Writer
 * callback. The constructor writes the header, Write queues packets in order of time, and Finish
 * writes the index, so they must run in that order. WriteBytes and SeekBytes share m_nPosition,
 * because the MP4 muxer goes back to fill in sizes. The callback's first failure stays in
 * m_hrWrite, and Check raises it ahead of FFmpeg's own result.
 */
#include "standins/media/Muxer.h"

#include <vfwmsgs.h>

#include <algorithm>
#include <string_view>

namespace {

constexpr int kAacFrameSize = 1024;

// A DMO wrapper that reuses its sample leaves the sync flag set after a key frame, so the picture itself is asked.
bool IsKeyFrame(AVCodecID codec, const AVPacket& packet)
{
    constexpr std::string_view kStartCode("\0\0\1", 3);
    const std::string_view bytes(reinterpret_cast<const char*>(packet.data), packet.size);
    // Moves i past the start code to the unit's first byte, and stops unless one more byte follows
    // it. In H.264, 00 00 01 65 88 gives 0x65 & 0x1F = 5, a key frame; in MPEG-4, 00 00 01 B6 50
    // gives 0x50 >> 6 = 1, which is not one.
    for (size_t i = 0; (i = bytes.find(kStartCode, i)) != bytes.npos && (i += kStartCode.size()) + 1 < bytes.size();) {
        const uint8_t nUnit = packet.data[i];
        if (codec == AV_CODEC_ID_H264 && (nUnit & 0x1F) == 5) // a slice of an IDR picture
            return true;
        if (codec == AV_CODEC_ID_MPEG4 && nUnit == 0xB6) // a VOP, whose first two bits are its coding type
            return packet.data[i + 1] >> 6 == 0;
    }
    return false;
}

} // namespace

bool CMuxer::Accepts(const SStreamFormat& format)
{
    const bool bCodec =
        format.codec == AV_CODEC_ID_H264 || format.codec == AV_CODEC_ID_MPEG4 || format.codec == AV_CODEC_ID_AAC;
    // MP4 keeps the decoder's headers once for the whole stream, so they must be there before the
    // first packet.
    return bCodec && !format.extradata.empty();
}

CMuxer::CMuxer(const std::vector<SStreamFormat>& formats, Writer write)
    : m_Write(std::move(write)), m_pBytes(NewByteStream(this, nullptr, WriteBytes, SeekBytes)),
      m_HasPackets(formats.size())
{
    AVFormatContext* pContext = nullptr;
    CheckAv(avformat_alloc_output_context2(&pContext, nullptr, "mp4", nullptr));
    m_pContext.reset(pContext);
    pContext->pb = m_pBytes.get();
    // The bytes go on in blocks of the stream's buffer, not one write for every packet.
    pContext->flush_packets = 0;

    for (const SStreamFormat& format : formats) {
        AVStream& stream = *CheckAlloc(avformat_new_stream(pContext, nullptr));
        format.CopyTo(*stream.codecpar);
        // A tag from another container may not suit MP4; zero lets the muxer choose.
        stream.codecpar->codec_tag = 0;
        if (format.IsVideo()) {
            stream.avg_frame_rate = format.GetFrameRate();
            stream.time_base = av_inv_q(stream.avg_frame_rate);
            stream.sample_aspect_ratio = format.pixelAspect;
        } else {
            stream.time_base = {1, format.nSampleRate};
            stream.codecpar->frame_size = kAacFrameSize;
        }
    }
    Check(avformat_write_header(pContext, nullptr));
}

void CMuxer::Write(size_t nStream, CPacket pPacket)
{
    const AVStream& stream = *m_pContext->streams[nStream];
    pPacket->stream_index = stream.index;
    pPacket->dts = pPacket->pts; // the encoders do not reorder
    // Writing the header may change the time base, so it is read from the stream each time. A
    // missing time stays missing and is caught below.
    av_packet_rescale_ts(pPacket.get(), kTimeBase, stream.time_base);
    if (pPacket->dts == AV_NOPTS_VALUE)
        ThrowComError(VFW_E_SAMPLE_TIME_NOT_SET);
    m_HasPackets[nStream] = true;

    const bool bKey = stream.codecpar->codec_type == AVMEDIA_TYPE_AUDIO
                      || ((pPacket->flags & AV_PKT_FLAG_KEY) && IsKeyFrame(stream.codecpar->codec_id, *pPacket));
    pPacket->flags = bKey ? AV_PKT_FLAG_KEY : 0;
    // FFmpeg takes over the packet's data here and may hold it back to interleave the streams, so
    // a failed write can surface in a later call.
    Check(av_interleaved_write_frame(m_pContext.get(), pPacket.get()));
}

void CMuxer::Finish()
{
    const std::span streams(m_pContext->streams, m_pContext->nb_streams);
    const auto isEmpty = [&](const AVStream* pStream) { return !m_HasPackets[pStream->index]; };
    const auto isEmptyVideo = [&](const AVStream* pStream) {
        return isEmpty(pStream) && pStream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    };
    // Audio may stay empty beside a video that has packets.
    if (std::ranges::all_of(streams, isEmpty) || std::ranges::any_of(streams, isEmptyVideo))
        ThrowComError(VFW_E_INVALID_FILE_FORMAT);
    Check(av_write_trailer(m_pContext.get()));
}

void CMuxer::Check(int nResult) const
{
    ThrowIfFailed(m_hrWrite);
    CheckAv(nResult);
}

int CMuxer::WriteBytes(void* pMuxer, uint8_t* pBytes, int nSize)
{
    auto& self = *static_cast<CMuxer*>(pMuxer);
    // After a failure nothing more is written, so the first error is the one kept.
    if (SUCCEEDED(self.m_hrWrite))
        self.m_hrWrite = ComCall([&] { self.m_Write(self.m_nPosition, {pBytes, static_cast<size_t>(nSize)}); });
    self.m_nPosition += nSize;
    return FAILED(self.m_hrWrite) ? AVERROR(EIO) : nSize;
}

int64_t CMuxer::SeekBytes(void* pMuxer, int64_t nOffset, int nWhence)
{
    return nWhence == SEEK_SET ? static_cast<CMuxer*>(pMuxer)->m_nPosition = nOffset : AVERROR(EINVAL);
}
