/*
 * Gathers the packets of several input pins into one muxer, whose bytes go to the derived class
 * through WriteBytes. OnStart numbers the connected pins as tracks. Each pin records how far it
 * has come, and the smallest of these times is the position of the whole. The muxer is finished
 * when the last track has ended.
 */
#include "standins/codecs/Multiplexer.h"

#include "platform/WideString.h"
#include "standins/codecs/PacketSample.h"

#include <algorithm>

namespace {

// Later than any real time, so an ended stream no longer holds back the minimum in Write.
constexpr REFERENCE_TIME kEnded = INT64_MAX;

} // namespace

class CMultiplexer::CStreamPin : public CInputPin {
public:
    CStreamPin(CMultiplexer& owner, size_t nNumber)
        : CInputPin(owner, Format(L"Input %u", static_cast<unsigned>(nNumber))), m_Owner(owner)
    {
    }

    size_t m_nTrack = 0;
    REFERENCE_TIME m_nReached = 0;

private:
    bool Accepts(const CMediaType& type) override
    {
        const std::optional<SStreamFormat> format = ToStreamFormat(type);
        return format && CMuxer::Accepts(*format);
    }
    void OnConnected() override { m_Owner.KeepOnePinFree(); }
    void OnEndOfStream() override { m_Owner.End(*this); }

    HRESULT OnSample(IMediaSample& sample) override
    {
        if (m_nReached == kEnded)
            return VFW_E_SAMPLE_REJECTED_EOS;
        m_Owner.Write(*this, ToPacket(sample));
        return S_OK;
    }

    CMultiplexer& m_Owner;
};

CMultiplexer::CMultiplexer(const SIdentity& identity) : CFilter(identity.clsid)
{
    KeepOnePinFree();
}

void CMultiplexer::KeepOnePinFree()
{
    // This is also true of an empty list, which is how the constructor gets the first pin.
    if (std::ranges::all_of(m_Inputs, &CPin::IsConnected))
        m_Inputs.push_back(&AddPin<CStreamPin>(*this, m_Inputs.size() + 1));
}

void CMultiplexer::OnStart()
{
    m_nPosition = 0;
    m_Streams.clear();
    for (CStreamPin* pPin : m_Inputs) {
        if (pPin->IsConnected()) {
            pPin->m_nTrack = m_Streams.size();
            pPin->m_nReached = 0;
            m_Streams.push_back(pPin);
        }
    }
    if (m_Streams.empty()) // the graph would wait for ever
        ThrowComError(VFW_E_NOT_CONNECTED);
}

// Made on first use, since it begins by writing, and whatever takes the bytes has started by then.
CMuxer& CMultiplexer::GetMuxer()
{
    if (!m_pMuxer) {
        std::vector<SStreamFormat> formats;
        formats.reserve(m_Streams.size());
        for (const CStreamPin* pPin : m_Streams)
            formats.push_back(ToAgreedStreamFormat(pPin->GetType()));
        m_pMuxer = std::make_unique<CMuxer>(formats, std::bind_front(&CMultiplexer::WriteBytes, this));
    }
    return *m_pMuxer;
}

void CMultiplexer::Write(CStreamPin& pin, CPacket pPacket)
{
    // The maximum keeps the time from running backwards when packets come out of presentation
    // order.
    pin.m_nReached = std::max(pin.m_nReached, pPacket->pts + pPacket->duration);
    GetMuxer().Write(pin.m_nTrack, std::move(pPacket));
    // With one stream at 3 s and another at 5 s, the position is 3 s.
    m_nPosition = std::ranges::min(m_Streams, {}, &CStreamPin::m_nReached)->m_nReached;
    OnDelivered(m_nPosition);
}

void CMultiplexer::End(CStreamPin& pin)
{
    // A second end of the same stream changes nothing, so the file is not finished twice.
    if (std::exchange(pin.m_nReached, kEnded) == kEnded)
        return;
    if (std::ranges::all_of(m_Streams, [](const CStreamPin* pPin) { return pPin->m_nReached == kEnded; })) {
        // Makes the muxer if no packet ever came.
        GetMuxer().Finish();
        OnEnded();
    }
}
