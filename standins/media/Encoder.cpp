#include "standins/media/Encoder.h"

#include <vfwmsgs.h>

#include <algorithm>

// The format includes the stream's headers, which only an open encoder knows.
std::vector<SStreamFormat> CEncoder::Offer(const SStreamFormat& input) const
{
    return {SStreamFormat::From(*OpenContext(input, false))};
}

std::unique_ptr<CCodecRun> CEncoder::Open(const SStreamFormat& input, const SStreamFormat& output,
                                          PacketSink sink) const
{
    CCodecContext pContext = OpenContext(input, true);
    // Settings that came after the output was agreed would give a stream that its headers do not describe.
    if (SStreamFormat::From(*pContext).extradata != output.extradata)
        ThrowComError(VFW_E_INVALIDMEDIATYPE);
    return NewRun(input, std::move(pContext), std::move(sink));
}

CCodecContext CEncoder::OpenContext(const SStreamFormat& input, bool bThreads) const
{
    CCodecContext pContext = Configure(input);
    pContext->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (!bThreads)
        pContext->thread_count = 1;
    CheckAv(avcodec_open2(pContext.get(), nullptr, nullptr));
    return pContext;
}

void CEncoderRun::Encode(const AVFrame* pFrame)
{
    CheckAv(avcodec_send_frame(m_pContext.get(), pFrame));
    for (;;) {
        CPacket pPacket = NewPacket();
        const int nResult = avcodec_receive_packet(m_pContext.get(), pPacket.get());
        if (nResult == AVERROR(EAGAIN) || nResult == AVERROR_EOF)
            return;
        CheckAv(nResult);
        pPacket->duration = std::max<int64_t>(pPacket->duration, 1); // a picture lasts one tick
        av_packet_rescale_ts(pPacket.get(), m_pContext->time_base, kTimeBase);
        m_Sink(std::move(pPacket));
    }
}
