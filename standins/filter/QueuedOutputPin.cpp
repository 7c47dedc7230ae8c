#include "standins/filter/QueuedOutputPin.h"

#include "standins/filter/Filter.h"

namespace {

// Enough packets to bridge the interleaving of a file, but only a few decoded pictures.
constexpr size_t kMaxSamples = 64;
constexpr size_t kMaxBytes = 4 << 20;

size_t SizeOf(const CComPtr<IMediaSample>& pSample)
{
    return pSample ? pSample->GetActualDataLength() : 0;
}

} // namespace

void CQueuedOutputPin::Activate()
{
    m_Monitor.Update([&] { m_hrDelivery = IsConnected() ? S_OK : S_FALSE; });
    if (IsConnected())
        m_Thread.emplace([this] { Pump(); });
}

void CQueuedOutputPin::Deactivate() noexcept
{
    m_Monitor.Update([&] {
        m_hrDelivery = VFW_E_WRONG_STATE;
        m_Queue.clear();
        m_nQueuedBytes = 0;
    });
    m_Thread.reset();
}

HRESULT CQueuedOutputPin::Deliver(const CComPtr<IMediaSample>& pSample)
{
    const std::scoped_lock lock(m_Monitor);
    m_Monitor.WaitUntil([&] { return m_hrDelivery != S_OK || !IsFull(); });
    if (m_hrDelivery == S_OK) {
        m_Queue.push_back(pSample);
        m_nQueuedBytes += SizeOf(pSample);
        m_Monitor.Notify();
    }
    return m_hrDelivery;
}

bool CQueuedOutputPin::IsFull() const noexcept
{
    return m_Queue.size() >= kMaxSamples || m_nQueuedBytes >= kMaxBytes;
}

// False when the pin was deactivated.
bool CQueuedOutputPin::Take(CComPtr<IMediaSample>& pSample)
{
    const std::scoped_lock lock(m_Monitor);
    m_Monitor.WaitUntil([&] { return m_hrDelivery != S_OK || !m_Queue.empty(); });
    if (m_hrDelivery != S_OK)
        return false;
    pSample = std::move(m_Queue.front());
    m_Queue.pop_front();
    m_nQueuedBytes -= SizeOf(pSample);
    // Waking the sender for every free place would cost a thread switch for each small packet.
    if (m_Queue.size() <= kMaxSamples / 2)
        m_Monitor.Notify();
    return true;
}

void CQueuedOutputPin::Pump()
{
    const HRESULT hr = ComCall([&] {
        for (CComPtr<IMediaSample> pSample; Take(pSample);) {
            // A peer that wants no more samples still has to hear that its stream is over.
            if (!pSample || ThrowIfFailed(COutputPin::Deliver(pSample)) != S_OK)
                return COutputPin::DeliverEndOfStream();
        }
        return S_OK;
    });
    if (FAILED(hr))
        m_Filter.Fail(hr);
    m_Monitor.Update([&] {
        if (m_hrDelivery == S_OK)
            m_hrDelivery = FAILED(hr) ? hr : S_FALSE;
    });
}
