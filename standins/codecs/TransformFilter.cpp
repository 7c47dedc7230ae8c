/*
 * Runs one codec between an input and an output pin. The output's types are worked out from the
 * input's format, so the input has to be connected first. OnStart opens a codec run; samples enter
 * it as packets through Process, and what it produces comes back through the Deliver callback and
 * goes downstream.
 */
#include "standins/codecs/TransformFilter.h"

#include "standins/codecs/PacketSample.h"
#include "standins/filter/QueuedOutputPin.h"

class CTransformFilter::CIn : public CInputPin {
public:
    explicit CIn(CTransformFilter& owner) : CInputPin(owner, L"In"), m_Owner(owner) {}

private:
    bool Accepts(const CMediaType& type) override
    {
        const std::optional<SStreamFormat> format = ToStreamFormat(type);
        return format && m_Owner.GetCodec().Accepts(*format);
    }
    HRESULT OnSample(IMediaSample& sample) override { return m_Owner.Process(sample); }
    void OnEndOfStream() override { m_Owner.Drain(); }

    CTransformFilter& m_Owner;
};

class CTransformFilter::COut : public CQueuedOutputPin {
public:
    explicit COut(CTransformFilter& owner) : CQueuedOutputPin(owner, L"Out"), m_Owner(owner) {}

private:
    std::vector<CMediaType> Offers() override
    {
        if (!m_Owner.m_Input.IsConnected())
            return {};
        return ToMediaTypes(m_Owner.GetCodec().Offer(m_Owner.GetInput()), m_Owner.m_Vendor);
    }

    CTransformFilter& m_Owner;
};

CTransformFilter::CTransformFilter(const SIdentity& identity)
    : CFilter(identity.clsid), m_Vendor(identity.vendor), m_Input(AddPin<CIn>(*this)), m_Output(AddPin<COut>(*this))
{
}

SStreamFormat CTransformFilter::GetInput() const
{
    if (!m_Input.IsConnected())
        ThrowComError(VFW_E_NOT_CONNECTED);
    return ToAgreedStreamFormat(m_Input.GetType());
}

void CTransformFilter::OnStart()
{
    if (!m_Output.IsConnected())
        return;
    m_hrDelivery = S_OK;
    m_pRun = GetCodec().Open(GetInput(), ToAgreedStreamFormat(m_Output.GetType()),
                             [this](CPacket pPacket) { Deliver(std::move(pPacket)); });
}

HRESULT CTransformFilter::Process(IMediaSample& sample)
{
    // Without a run, because the output is unconnected or the stream has been drained, S_FALSE
    // tells the sender to stop.
    if (!m_pRun)
        return S_FALSE;
    if (sample.GetActualDataLength() > 0)
        m_pRun->Process(ToPacket(sample));
    // The callback returns nothing to the codec, so the latest delivery result comes by way of
    // this member.
    return m_hrDelivery;
}

void CTransformFilter::Drain()
{
    // Taking the run out first makes a second drain do nothing and later samples be turned away.
    const std::unique_ptr<CCodecRun> pRun = std::move(m_pRun);
    if (!pRun)
        return;
    // The codec's last packets have to leave before the end of stream.
    pRun->Drain();
    OnEnded();
    ThrowIfFailed(m_Output.DeliverEndOfStream());
}

void CTransformFilter::Deliver(CPacket pPacket)
{
    // The time is read before the packet is moved away.
    OnDelivered(pPacket->pts);
    m_hrDelivery = ThrowIfFailed(m_Output.Deliver(ToSample(std::move(pPacket))));
}
