/*
 * Wraps an FFmpeg packet as a media sample and turns samples back into packets. A private
 * interface lets ToPacket recognise its own samples and clone the packet inside; for others it
 * builds a packet from the bytes, times and sync point.
 */
#include "standins/codecs/PacketSample.h"

#include "platform/Guid.h"
#include "standins/filter/Sample.h"

struct IPacketSample : IUnknown {
    STDMETHOD_(const AVPacket*, GetPacket)() = 0;
};
DECLARE_INTERFACE_ID(IPacketSample, "0B7E4C92-55D3-4F6A-A1C8-3E92F7D04B61")

namespace {

class CPacketSample : public CSample, public IPacketSample {
public:
    explicit CPacketSample(CPacket pPacket) : m_pPacket(std::move(pPacket))
    {
        // The buffer is the packet's own memory, so the packet has to live as long as the sample.
        SetBuffer({m_pPacket->data, static_cast<size_t>(m_pPacket->size)});
        CSample::SetSyncPoint(m_pPacket->flags & AV_PKT_FLAG_KEY);
        // A packet without a time gives a sample without one, and a duration of 0 gives a start
        // but no stop.
        if (m_pPacket->pts != AV_NOPTS_VALUE) {
            REFERENCE_TIME nStop = m_pPacket->pts + m_pPacket->duration;
            CSample::SetTime(&m_pPacket->pts, m_pPacket->duration > 0 ? &nStop : nullptr);
        }
    }

    HRESULT InternalQueryInterface(REFIID riid, void** ppv)
    {
        return QueryAmong<IPacketSample, IMediaSample>(this, riid, ppv);
    }

    STDMETHODIMP_(const AVPacket*) GetPacket() override { return m_pPacket.get(); }

private:
    CPacket m_pPacket;
};

} // namespace

CComPtr<IMediaSample> ToSample(CPacket pPacket)
{
    return CComObject<CPacketSample>::Create(std::move(pPacket));
}

CPacket ToPacket(IMediaSample& sample)
{
    if (const auto pOwn = CComPtr(&sample).TryAs<IPacketSample>())
        return CPacket(CheckAlloc(av_packet_clone(pOwn->GetPacket())));

    CPacket pPacket = NewPacket(BytesOf(sample));
    REFERENCE_TIME nStart = 0;
    REFERENCE_TIME nStop = 0;
    // GetTime can succeed with a start time alone. It then returns something other than S_OK, and
    // nStop must not be used.
    if (const HRESULT hr = sample.GetTime(&nStart, &nStop); SUCCEEDED(hr)) {
        pPacket->pts = nStart;
        pPacket->duration = hr == S_OK ? nStop - nStart : 0;
    }
    if (sample.IsSyncPoint() == S_OK)
        pPacket->flags = AV_PKT_FLAG_KEY;
    return pPacket;
}
