// Where a running job's position comes from: the sample callbacks in the dicas filters, and the seeking interfaces.
#pragma once

#include "foundation/KLock.h"
#include "platform/DirectShow.h"
#include "qtranscoder/external/Dicas.h"

#include <memory>

// DirectShow counts in units of 100 ns.
constexpr LONGLONG ToMilliseconds(REFERENCE_TIME nTime)
{
    return nTime / 10000;
}

// Keeps the newest sample time that one filter has delivered.
class CMyMpegableDeliverCB final : public CMpegableDeliverCB {
public:
    static constexpr REFERENCE_TIME kEnded = -1;

    CMyMpegableDeliverCB() { m_Lock.Init(L"", false); }

    void* Destroy(unsigned nFlags) override;
    HRESULT Notify(int, int, int) override { return S_OK; }
    HRESULT Deliver(LONGLONG nSampleTime, int) override;
    HRESULT EndOfStream() override;

    REFERENCE_TIME GetTime();

private:
    void SetTime(REFERENCE_TIME nTime) noexcept;

    // Only that filter's streaming thread writes it, and so may read it without the lock.
    REFERENCE_TIME m_nTime = 0;
    CKMutexLock m_Lock;
};

// Owns a callback while a filter holds the plain pointer, and takes it out of the filter before it is destroyed.
class CCallbackSlot {
public:
    CCallbackSlot() = default;
    CCallbackSlot(const CCallbackSlot&) = delete;
    CCallbackSlot& operator=(const CCallbackSlot&) = delete;
    ~CCallbackSlot() { Clear(); }

    // False if the filter refuses the callback. The slot must be empty.
    bool Attach(const CComPtr<IMpegableDeliver>& pFilter);
    void Clear() noexcept;
    bool IsAttached() const noexcept { return m_pCallback != nullptr; }

    // In milliseconds; a stream that has ended is at the duration.
    LONGLONG GetPosition(LONGLONG nDuration) const;

private:
    CComPtr<IMpegableDeliver> m_pFilter;
    std::unique_ptr<CMyMpegableDeliverCB> m_pCallback;
};

// What can tell a running job's position, in the order in which the sources are preferred.
struct SProgressSources {
    // In milliseconds, from the first source that is present; 0 if that one cannot tell.
    LONGLONG GetPosition() const;

    LONGLONG nDuration = 0;
    CComPtr<IMediaSeeking> pMultiplexerSeeking;
    CCallbackSlot audio;
    CCallbackSlot video;
    CCallbackSlot multiplexer;
    CComPtr<IMediaSeeking> pGraphSeeking;
};
