// Reads the streams of one container file, once, from its start.
#pragma once

#include "standins/media/ByteSource.h"
#include "standins/media/StreamFormat.h"

#include <atomic>
#include <map>

class CDemuxer {
public:
    struct SStream {
        int nIndex;
        SStreamFormat format;
        int64_t nDuration; // 0 when unknown
    };

    // pszContainers lists FFmpeg's names of the containers that are taken; null takes all.
    CDemuxer(CByteSource& source, const char* pszContainers);
    CDemuxer(const CDemuxer&) = delete;
    CDemuxer& operator=(const CDemuxer&) = delete;

    // The video and audio streams whose size or sampling is known.
    std::vector<SStream> GetStreams() const;

    // Chooses the streams that Read gives; the first of them starts at time 0.
    void Start(const std::vector<int>& streamIndexes);

    // Null at the end of the file. A failed read, or a file that ends before it says, is a COM error.
    CPacket Read();

    // Makes a Read on another thread return soon.
    void Interrupt() noexcept { m_bInterrupted = true; }

private:
    struct STimeline {
        int64_t nOffset = 0;
        int64_t nExpected = AV_NOPTS_VALUE;
    };

    static int ReadBytes(void* pDemuxer, uint8_t* pBytes, int nSize);
    static int64_t SeekBytes(void* pDemuxer, int64_t nOffset, int nWhence);
    int Check(int nResult) const;
    void MeasureByFrames(AVStream& stream);
    void RequireWholeFile();
    void Retime(AVPacket& packet, STimeline& timeline) const;

    CByteSource& m_Source;
    int64_t m_nPosition = 0;
    HRESULT m_hrRead = S_OK;
    std::atomic<bool> m_bInterrupted = false;
    CByteStream m_pBytes;
    CAvOwned<AVFormatContext, avformat_close_input> m_pContext;
    std::map<int, STimeline> m_Chosen;
};
