#include "standins/media/Demuxer.h"

extern "C" {
#include <libavutil/display.h>
}

#include <vfwmsgs.h>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

constexpr double kMaxFrameRate = 240;
constexpr int64_t kMeasuredBytes = 256 << 10;
// FFmpeg's probes give this for one frame header met by chance, as a small file of any kind may hold one.
constexpr int kChanceScore = 1;
// Steps in a stream's clock beyond these are breaks, as between joined files, and not part of the content.
constexpr int64_t kMaxStepBack = kSecond;
constexpr int64_t kMaxStepForward = 10 * kSecond;
// No real time comes near this; within it, sums of times cannot overflow.
constexpr int64_t kMaxTime = int64_t{1} << 58;

bool IsContainer(const AVFormatContext& context, std::string_view strName)
{
    return std::string_view(context.iformat->name).starts_with(strName);
}

int64_t ToTime(int64_t nTicks, AVRational timeBase)
{
    const int64_t nTime = nTicks == AV_NOPTS_VALUE ? nTicks : av_rescale_q(nTicks, timeBase, kTimeBase);
    return nTime > -kMaxTime && nTime < kMaxTime ? nTime : AV_NOPTS_VALUE;
}

// The nominal rate, but the average where the pictures come at uneven steps.
AVRational FrameRateOf(AVFormatContext& context, AVStream& stream)
{
    const AVRational nominal = av_guess_frame_rate(&context, &stream, nullptr);
    const AVRational average = stream.avg_frame_rate;
    const bool bUneven = IsPositive(average) && (!IsPositive(nominal) || av_q2d(average) < 0.99 * av_q2d(nominal));
    const AVRational rate = bUneven ? average : nominal;
    return IsPositive(rate) && av_q2d(rate) <= kMaxFrameRate ? rate : AVRational{0, 1};
}

int QuarterTurnsOf(const AVStream& stream)
{
    const uint8_t* pMatrix = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    const double fDegrees = pMatrix ? -av_display_rotation_get(reinterpret_cast<const int32_t*>(pMatrix)) : 0;
    return std::isfinite(fDegrees) ? static_cast<int>(std::lround(fDegrees / 90) & 3) : 0;
}

SStreamFormat FormatOf(AVFormatContext& context, AVStream& stream)
{
    SStreamFormat format = SStreamFormat::From(*stream.codecpar);
    if (format.IsVideo()) {
        format.frameRate = FrameRateOf(context, stream);
        format.nQuarterTurns = QuarterTurnsOf(stream);
        if (const AVRational aspect = av_guess_sample_aspect_ratio(&context, &stream, nullptr); IsPositive(aspect))
            format.pixelAspect = aspect;
    }
    return format;
}

bool IndexPointsBeyond(AVStream& stream, int64_t nFileSize)
{
    const int nEntries = avformat_index_get_entries_count(&stream);
    const AVIndexEntry* pLast = nEntries > 0 ? avformat_index_get_entry(&stream, nEntries - 1) : nullptr;
    return pLast && pLast->pos > nFileSize - pLast->size;
}

} // namespace

CDemuxer::CDemuxer(CByteSource& source, const char* pszContainers)
    : m_Source(source), m_pBytes(NewByteStream(this, ReadBytes, nullptr, SeekBytes))
{
    AVFormatContext* pContext = CheckAlloc(avformat_alloc_context());
    pContext->pb = m_pBytes.get();
    pContext->format_whitelist = av_strdup(pszContainers);
    pContext->interrupt_callback = {[](void* p) -> int { return static_cast<CDemuxer*>(p)->m_bInterrupted; }, this};
    // A container may name other files; none is ever opened.
    pContext->io_open = [](AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
        return AVERROR(EPERM);
    };

    const int nOpened = avformat_open_input(&pContext, nullptr, nullptr, nullptr); // frees the context if it fails
    m_pContext.reset(pContext);
    Check(nOpened < 0 || pContext->probe_score <= kChanceScore ? AVERROR_INVALIDDATA : 0);
    Check(avformat_find_stream_info(pContext, nullptr));
    if (IsContainer(*pContext, "amr"))
        MeasureByFrames(*pContext->streams[0]);
}

// An AMR file states no length, and its frames shrink to almost nothing in the pauses of speech, so the bit rate
// misleads. The frames of a short file are counted; the head of a long one stands for the whole.
void CDemuxer::MeasureByFrames(AVStream& stream)
{
    int64_t nBytes = 0;
    int64_t nTicks = 0;
    for (const CPacket pPacket = NewPacket(); nBytes < kMeasuredBytes; av_packet_unref(pPacket.get())) {
        if (av_read_frame(m_pContext.get(), pPacket.get()) < 0)
            break;
        nBytes += pPacket->size;
        nTicks += pPacket->duration;
    }
    stream.duration = nBytes < kMeasuredBytes ? nTicks : av_rescale(nTicks, m_Source.GetSize(), nBytes);
    if (const int64_t nTime = ToTime(nTicks, stream.time_base); nTime > 0)
        stream.codecpar->bit_rate = av_rescale(nBytes * 8, kSecond, nTime);
    Check(av_seek_frame(m_pContext.get(), stream.index, 0, AVSEEK_FLAG_BACKWARD));
}

std::vector<CDemuxer::SStream> CDemuxer::GetStreams() const
{
    std::vector<SStream> streams;
    for (AVStream* pStream : std::span(m_pContext->streams, m_pContext->nb_streams)) {
        SStreamFormat format = FormatOf(*m_pContext, *pStream);
        if (!format.IsComplete() || (pStream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        const int64_t nDuration = pStream->duration > 0 ? ToTime(pStream->duration, pStream->time_base)
                                                        : ToTime(m_pContext->duration, {1, AV_TIME_BASE});
        streams.push_back({pStream->index, std::move(format), std::max<int64_t>(nDuration, 0)});
    }
    return streams;
}

void CDemuxer::Start(const std::vector<int>& streamIndexes)
{
    RequireWholeFile();

    const std::span streams(m_pContext->streams, m_pContext->nb_streams);
    for (AVStream* pStream : streams)
        pStream->discard = AVDISCARD_ALL;

    int64_t nOrigin = kMaxTime;
    for (const int nIndex : streamIndexes) {
        if (static_cast<size_t>(nIndex) >= streams.size())
            ThrowComError(VFW_E_INVALID_FILE_FORMAT);
        AVStream& stream = *streams[nIndex];
        stream.discard = AVDISCARD_DEFAULT;
        // An AVI file has no times: its streams start together, and a picture is due at its own place in the file,
        // however many pictures later it leaves the decoder.
        const bool bAvi = IsContainer(*m_pContext, "avi");
        const int64_t nStart = bAvi ? 0 : ToTime(stream.start_time, stream.time_base);
        if (nStart != AV_NOPTS_VALUE)
            nOrigin = std::min(nOrigin, nStart);
        const AVRational frameTime = av_inv_q(FormatOf(*m_pContext, stream).GetFrameRate());
        m_Chosen[nIndex].nOffset = bAvi ? -av_rescale_q(stream.codecpar->video_delay, frameTime, kTimeBase) : 0;
    }
    for (auto& [nIndex, timeline] : m_Chosen)
        timeline.nOffset -= nOrigin == kMaxTime ? 0 : nOrigin;
}

CPacket CDemuxer::Read()
{
    CPacket pPacket = NewPacket();
    for (;; av_packet_unref(pPacket.get())) {
        const int nResult = av_read_frame(m_pContext.get(), pPacket.get());
        // Some containers report a last, incomplete packet as an error of their own.
        if (nResult == AVERROR_EOF || (nResult < 0 && avio_feof(m_pBytes.get()))) {
            Check(0);
            RequireWholeFile();
            return nullptr;
        }
        Check(nResult == AVERROR(EAGAIN) ? 0 : nResult);
        if (const auto chosen = m_Chosen.find(pPacket->stream_index); chosen != m_Chosen.end() && pPacket->size > 0) {
            Retime(*pPacket, chosen->second);
            return pPacket;
        }
    }
}

void CDemuxer::Retime(AVPacket& packet, STimeline& timeline) const
{
    const AVRational timeBase = m_pContext->streams[packet.stream_index]->time_base;
    packet.pts = ToTime(packet.pts, timeBase);
    packet.dts = ToTime(packet.dts, timeBase);
    packet.duration = std::max<int64_t>(ToTime(packet.duration, timeBase), 0);

    if (packet.dts != AV_NOPTS_VALUE) {
        const int64_t nStep = timeline.nExpected == AV_NOPTS_VALUE ? 0 : packet.dts - timeline.nExpected;
        if ((m_pContext->iformat->flags & AVFMT_TS_DISCONT) && (nStep < -kMaxStepBack || nStep > kMaxStepForward))
            timeline.nOffset -= nStep;
        timeline.nExpected = packet.dts + packet.duration;
        packet.dts += timeline.nOffset;
    }
    if (packet.pts != AV_NOPTS_VALUE)
        packet.pts += timeline.nOffset;
}

void CDemuxer::RequireWholeFile()
{
    const auto isCut = [&](AVStream* pStream) { return IndexPointsBeyond(*pStream, m_Source.GetSize()); };
    const std::span streams(m_pContext->streams, m_pContext->nb_streams);
    if (IsContainer(*m_pContext, "mov") ? std::ranges::any_of(streams, isCut) : IsShorterThanDeclared(m_Source))
        ThrowComError(HRESULT_FROM_WIN32(ERROR_HANDLE_EOF));
}

// FFmpeg takes a failed read for the end of the file, so the failure is kept aside and comes first.
int CDemuxer::Check(int nResult) const
{
    ThrowIfFailed(m_bInterrupted ? VFW_E_WRONG_STATE : m_hrRead);
    return CheckAv(nResult);
}

int CDemuxer::ReadBytes(void* pDemuxer, uint8_t* pBytes, int nSize)
{
    auto& self = *static_cast<CDemuxer*>(pDemuxer);
    const auto nThere = static_cast<int>(std::clamp<int64_t>(self.m_Source.GetSize() - self.m_nPosition, 0, nSize));
    if (nThere == 0 || self.m_bInterrupted || FAILED(self.m_hrRead))
        return AVERROR_EOF;
    self.m_hrRead = ComCall([&] { self.m_Source.Read(self.m_nPosition, {pBytes, static_cast<size_t>(nThere)}); });
    self.m_nPosition += nThere;
    return FAILED(self.m_hrRead) ? AVERROR(EIO) : nThere;
}

int64_t CDemuxer::SeekBytes(void* pDemuxer, int64_t nOffset, int nWhence)
{
    auto& self = *static_cast<CDemuxer*>(pDemuxer);
    if (nWhence == AVSEEK_SIZE)
        return self.m_Source.GetSize();
    return nWhence == SEEK_SET && nOffset >= 0 ? self.m_nPosition = nOffset : AVERROR(EINVAL);
}
