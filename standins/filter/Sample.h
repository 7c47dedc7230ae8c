// Media samples that own their bytes, and the allocator that makes them: output pins announce it, and input pins hand
// it to the output pins of other filters. Nothing is pooled and no size is fixed in advance, because the largest
// packet of a file is not known before it is read.
#pragma once

#include "platform/ComObject.h"
#include "platform/DirectShow.h"

#include <optional>
#include <span>

// The properties of a sample; a derived class owns the bytes.
class CSample : public CComObjectRoot, public IMediaSample {
public:
    HRESULT InternalQueryInterface(REFIID riid, void** ppv) { return QueryAmong<IMediaSample>(this, riid, ppv); }

    STDMETHODIMP GetPointer(BYTE** ppBuffer) override;
    STDMETHODIMP_(LONG) GetSize() override { return static_cast<LONG>(m_Buffer.size()); }
    STDMETHODIMP_(LONG) GetActualDataLength() override { return m_nLength; }
    STDMETHODIMP SetActualDataLength(LONG nLength) override;
    STDMETHODIMP GetTime(REFERENCE_TIME* pnStart, REFERENCE_TIME* pnStop) override;
    STDMETHODIMP SetTime(REFERENCE_TIME* pnStart, REFERENCE_TIME* pnStop) override;
    STDMETHODIMP IsSyncPoint() override { return m_bSyncPoint ? S_OK : S_FALSE; }
    STDMETHODIMP SetSyncPoint(BOOL bSyncPoint) override;

    // The streams here have no preroll, no breaks, no changes of type and no media times.
    STDMETHODIMP IsPreroll() override { return S_FALSE; }
    STDMETHODIMP SetPreroll(BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP IsDiscontinuity() override { return S_FALSE; }
    STDMETHODIMP SetDiscontinuity(BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE** ppType) override;
    STDMETHODIMP SetMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP GetMediaTime(LONGLONG*, LONGLONG*) override { return VFW_E_MEDIA_TIME_NOT_SET; }
    STDMETHODIMP SetMediaTime(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }

protected:
    void SetBuffer(std::span<BYTE> buffer) noexcept;

private:
    std::span<BYTE> m_Buffer;
    LONG m_nLength = 0;
    std::optional<REFERENCE_TIME> m_nStart;
    std::optional<REFERENCE_TIME> m_nStop;
    bool m_bSyncPoint = false;
};

// A sample with a copy of the bytes.
CComPtr<IMediaSample> NewSample(std::span<const BYTE> bytes);

// The valid bytes of any sample.
std::span<const BYTE> BytesOf(IMediaSample& sample);

CComPtr<IMemAllocator> NewSampleAllocator();
