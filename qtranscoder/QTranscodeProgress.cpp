#include "qtranscoder/QTranscodeProgress.h"

#include <algorithm>
#include <tuple>

namespace {

LONGLONG GetPositionOf(const CComPtr<IMediaSeeking>& pSeeking)
{
    REFERENCE_TIME nTime = 0;
    return pSeeking && SUCCEEDED(pSeeking->GetCurrentPosition(&nTime)) ? ToMilliseconds(nTime) : 0;
}

} // namespace

void* CMyMpegableDeliverCB::Destroy(unsigned nFlags)
{
    void* pAddress = this;
    this->~CMyMpegableDeliverCB();
    if (nFlags & 1)
        operator delete(pAddress);
    return pAddress; // NOLINT(clang-analyzer-cplusplus.NewDelete): as a deleting destructor does
}

HRESULT CMyMpegableDeliverCB::Deliver(LONGLONG nSampleTime, int)
{
    if (nSampleTime > m_nTime)
        SetTime(nSampleTime);
    return S_OK;
}

HRESULT CMyMpegableDeliverCB::EndOfStream()
{
    SetTime(kEnded);
    return S_OK;
}

REFERENCE_TIME CMyMpegableDeliverCB::GetTime()
{
    const CKLockHolder lock(&m_Lock);
    return m_nTime;
}

void CMyMpegableDeliverCB::SetTime(REFERENCE_TIME nTime) noexcept
{
    // A time that cannot be kept only makes the progress lag; the filter is not to hear of it.
    std::ignore = ComCall([&] {
        const CKLockHolder lock(&m_Lock);
        m_nTime = nTime;
    });
}

bool CCallbackSlot::Attach(const CComPtr<IMpegableDeliver>& pFilter)
{
    auto pCallback = std::make_unique<CMyMpegableDeliverCB>();
    if (FAILED(pFilter->SetDeliverCallback(pCallback.get())))
        return false;
    m_pFilter = pFilter;
    m_pCallback = std::move(pCallback);
    return true;
}

void CCallbackSlot::Clear() noexcept
{
    if (IMpegableDeliver* pFilter = m_pFilter)
        pFilter->SetDeliverCallback(nullptr);
    m_pFilter.Reset();
    m_pCallback.reset();
}

LONGLONG CCallbackSlot::GetPosition(LONGLONG nDuration) const
{
    const REFERENCE_TIME nTime = m_pCallback->GetTime();
    return nTime == CMyMpegableDeliverCB::kEnded ? nDuration : ToMilliseconds(nTime);
}

LONGLONG SProgressSources::GetPosition() const
{
    if (pMultiplexerSeeking)
        return GetPositionOf(pMultiplexerSeeking);
    if (audio.IsAttached() && video.IsAttached())
        return std::min({audio.GetPosition(nDuration), video.GetPosition(nDuration)});
    if (multiplexer.IsAttached())
        return multiplexer.GetPosition(nDuration);
    return GetPositionOf(pGraphSeeking);
}
