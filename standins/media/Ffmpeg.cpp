/*
 * Wraps FFmpeg's allocations and error codes so that a failure becomes a COM error and each new
 * object has an owner at once. Anything thrown halfway through therefore frees what was already
 * made.
 */
#include "standins/media/Ffmpeg.h"

#include <vfwmsgs.h>

#include <algorithm>
#include <climits>

namespace {

// The standard error stream belongs to the host.
const bool kSilenced = (av_log_set_level(AV_LOG_QUIET), true);

constexpr int kByteStreamBuffer = 64 << 10;

} // namespace

// A result of zero or more comes back unchanged, so a count can be checked and used in one
// expression. AVERROR(EAGAIN) and AVERROR_EOF end as E_FAIL, so a caller that expects them must
// sort them out first.
int CheckAv(int nResult)
{
    if (nResult >= 0)
        return nResult;
    switch (nResult) {
    case AVERROR(ENOMEM):
        ThrowComError(E_OUTOFMEMORY);
    case AVERROR(EINVAL):
        ThrowComError(E_INVALIDARG);
    case AVERROR_INVALIDDATA:
        ThrowComError(VFW_E_INVALID_FILE_FORMAT);
    default:
        ThrowComError(E_FAIL);
    }
}

CPacket NewPacket()
{
    return CPacket(CheckAlloc(av_packet_alloc()));
}

CPacket NewPacket(std::span<const uint8_t> bytes)
{
    CPacket pPacket = NewPacket();
    CheckAv(av_new_packet(pPacket.get(), static_cast<int>(bytes.size())));
    std::copy(bytes.begin(), bytes.end(), pPacket->data);
    return pPacket;
}

CPacket CPacketPool::NewPacket(int nSize)
{
    if (nSize < 0 || nSize > INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE)
        ThrowComError(E_INVALIDARG);
    // A pool hands out buffers of one size, which a larger packet outgrows.
    if (!m_pPool || nSize > m_nSize) {
        // Requests for 100, 80 and 120 bytes make a pool, reuse it, then replace it. Packets still
        // in use keep their old buffers.
        m_pPool.reset(CheckAlloc(av_buffer_pool_init(nSize + AV_INPUT_BUFFER_PADDING_SIZE, nullptr)));
        m_nSize = nSize;
    }
    CPacket pPacket = ::NewPacket();
    pPacket->buf = CheckAlloc(av_buffer_pool_get(m_pPool.get()));
    pPacket->data = pPacket->buf->data;
    pPacket->size = nSize;
    std::fill_n(pPacket->data + nSize, AV_INPUT_BUFFER_PADDING_SIZE, 0);
    return pPacket;
}

CPacket CPacketPool::NewPacket(std::span<const uint8_t> bytes)
{
    // A size beyond INT_MAX is cut to INT_MAX, which the other overload refuses, instead of
    // wrapping.
    CPacket pPacket = NewPacket(static_cast<int>(std::min<size_t>(bytes.size(), INT_MAX)));
    std::copy_n(bytes.begin(), pPacket->size, pPacket->data);
    return pPacket;
}

CFrame NewFrame()
{
    return CFrame(CheckAlloc(av_frame_alloc()));
}

CCodecContext NewCodecContext(const AVCodec* pCodec)
{
    if (!pCodec)
        ThrowComError(VFW_E_TYPE_NOT_ACCEPTED);
    return CCodecContext(CheckAlloc(avcodec_alloc_context3(pCodec)));
}

CByteStream NewByteStream(void* pOwner, ByteStreamTransfer pfnRead, ByteStreamTransfer pfnWrite, ByteStreamSeek pfnSeek)
{
    auto* pBuffer = static_cast<uint8_t*>(CheckAlloc(av_malloc(kByteStreamBuffer)));
    CByteStream pStream(
        avio_alloc_context(pBuffer, kByteStreamBuffer, pfnWrite != nullptr, pOwner, pfnRead, pfnWrite, pfnSeek));
    if (!pStream) {
        av_free(pBuffer);
        ThrowComError(E_OUTOFMEMORY);
    }
    return pStream;
}

void FreeByteStream(AVIOContext** ppStream) noexcept
{
    // avio_context_free leaves the buffer alone, and FFmpeg may have replaced the first one, so
    // the stream's own field is freed.
    av_freep(&(*ppStream)->buffer);
    avio_context_free(ppStream);
}
