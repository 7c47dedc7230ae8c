// Writes compressed streams into one MP4 file.
#pragma once

#include "platform/Handle.h"
#include "standins/media/StreamFormat.h"

#include <functional>

class CMuxer {
public:
    // Puts bytes at a position of the file, or raises.
    using Writer = std::function<void(int64_t nPosition, std::span<const uint8_t> bytes)>;

    static bool Accepts(const SStreamFormat& format);

    CMuxer(const std::vector<SStreamFormat>& formats, Writer write);
    CMuxer(const CMuxer&) = delete;
    CMuxer& operator=(const CMuxer&) = delete;

    // The streams may arrive in any order against each other; this never waits for one.
    void Write(size_t nStream, CPacket pPacket);

    // Completes the file. One without its pictures, or without anything, is an error.
    void Finish();

private:
    static int WriteBytes(void* pMuxer, uint8_t* pBytes, int nSize);
    static int64_t SeekBytes(void* pMuxer, int64_t nOffset, int nWhence);
    void Check(int nResult) const;

    Writer m_Write;
    int64_t m_nPosition = 0;
    HRESULT m_hrWrite = S_OK;
    CByteStream m_pBytes;
    COwned<AVFormatContext*, avformat_free_context> m_pContext;
    std::vector<bool> m_HasPackets;
};
