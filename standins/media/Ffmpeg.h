// FFmpeg's libraries, with an owner for each of their objects. Inside the stand-ins every time is in DirectShow's
// units of 100 ns, and every failure is a COM error.
#pragma once

#include "platform/ComError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <memory>
#include <span>
#include <utility>

inline constexpr int64_t kSecond = 10'000'000;
inline constexpr AVRational kTimeBase{1, kSecond};

// Larger pictures are refused before anything is allocated for them.
inline constexpr int64_t kMaxPixels = int64_t{8192} * 8192;

// FFmpeg frees an object through the address of the pointer to it.
template <class T, auto Free>
struct SFreeByAddress {
    void operator()(T* p) const noexcept { Free(&p); }
};

template <class T, auto Free>
using CAvOwned = std::unique_ptr<T, SFreeByAddress<T, Free>>;

using CPacket = CAvOwned<AVPacket, av_packet_free>;
using CFrame = CAvOwned<AVFrame, av_frame_free>;
using CCodecContext = CAvOwned<AVCodecContext, avcodec_free_context>;

void FreeByteStream(AVIOContext** ppStream) noexcept;
using CByteStream = CAvOwned<AVIOContext, FreeByteStream>;

// Raises a negative result as the nearest HRESULT.
int CheckAv(int nResult);

template <class T>
T* CheckAlloc(T* p)
{
    if (!p)
        ThrowComError(E_OUTOFMEMORY);
    return p;
}

CPacket NewPacket();
CPacket NewPacket(std::span<const uint8_t> bytes);
CFrame NewFrame();
CCodecContext NewCodecContext(const AVCodec* pCodec);

// Packets as large as pictures, in buffers that are used again once their packets are gone. Fresh memory of that size
// comes straight from the system, and costs more to map than a picture costs to code.
class CPacketPool {
public:
    // A packet of that size, with FFmpeg's padding behind it. Its bytes are not cleared.
    CPacket NewPacket(int nSize);
    CPacket NewPacket(std::span<const uint8_t> bytes);

private:
    CAvOwned<AVBufferPool, av_buffer_pool_uninit> m_pPool;
    int m_nSize = 0;
};

// A buffered stream over the callbacks; it writes if it is given pfnWrite.
using ByteStreamTransfer = int (*)(void* pOwner, uint8_t* pBytes, int nSize);
using ByteStreamSeek = int64_t (*)(void* pOwner, int64_t nOffset, int nWhence);
CByteStream NewByteStream(void* pOwner, ByteStreamTransfer pfnRead, ByteStreamTransfer pfnWrite,
                          ByteStreamSeek pfnSeek);

inline bool IsPositive(AVRational ratio)
{
    return ratio.num > 0 && ratio.den > 0;
}
