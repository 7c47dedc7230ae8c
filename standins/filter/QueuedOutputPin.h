// An output pin that delivers on a thread of its own, behind a short queue: the filters on either side work at the
// same time, and a full queue holds the faster one back.
#pragma once

#include "standins/filter/Pin.h"
#include "standins/filter/Threading.h"

#include <deque>
#include <optional>

class CQueuedOutputPin : public COutputPin {
public:
    using COutputPin::COutputPin;

    void Activate() override;
    void Deactivate() noexcept override;
    HRESULT Deliver(const CComPtr<IMediaSample>& pSample) override;
    HRESULT DeliverEndOfStream() override { return Deliver(nullptr); }

private:
    bool IsFull() const noexcept;
    bool Take(CComPtr<IMediaSample>& pSample);
    void Pump();

    CMonitor m_Monitor;
    std::deque<CComPtr<IMediaSample>> m_Queue; // an empty reference is the end of the stream
    size_t m_nQueuedBytes = 0;
    HRESULT m_hrDelivery = VFW_E_WRONG_STATE; // what Deliver answers; only S_OK lets samples in
    std::optional<CThread> m_Thread;
};
