/*
 * Implements the properties of a media sample, a sample that keeps its bytes on the heap, and an
 * allocator that creates a new one at each GetBuffer. SetBuffer ties a derived class's storage to
 * CSample, whose accessors then work on that span and on a separate valid length. NewSample fills
 * such a sample from given bytes, and BytesOf reads the valid part back through the interface
 * alone.
 */
#include "standins/filter/Sample.h"

#include <algorithm>
#include <memory>

namespace {

class CHeapSample : public CSample {
public:
    // The bytes are not cleared: a buffer is often far larger than what is written into it, and pages that nobody
    // touches cost nothing.
    explicit CHeapSample(size_t nSize) : m_pBytes(std::make_unique_for_overwrite<BYTE[]>(nSize))
    {
        // The array stays put for the life of the object, so the span in the base stays valid.
        SetBuffer({m_pBytes.get(), nSize});
    }

private:
    std::unique_ptr<BYTE[]> m_pBytes;
};

class CSampleAllocator : public CComObjectRoot, public IMemAllocator {
public:
    HRESULT InternalQueryInterface(REFIID riid, void** ppv) { return QueryAmong<IMemAllocator>(this, riid, ppv); }

    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* pWanted, ALLOCATOR_PROPERTIES* pActual) override
    {
        return ComCall([&] {
            // A wanted size of 0 or less becomes 1, so the cast to size_t in GetBuffer cannot
            // wrap. The other wishes are ignored, and GetProperties reports what holds instead.
            m_nSize = std::max(Deref(pWanted).cbBuffer, 1L);
            return GetProperties(pActual);
        });
    }

    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES* pProperties) override
    {
        return ComCall([&] { Deref(pProperties) = {.cBuffers = 1, .cbBuffer = m_nSize, .cbAlign = 1, .cbPrefix = 0}; });
    }

    STDMETHODIMP GetBuffer(IMediaSample** ppSample, REFERENCE_TIME*, REFERENCE_TIME*, DWORD) override
    {
        return ComCall([&] {
            // Bound before the sample exists, so that nothing that can fail stands between Detach
            // and the store.
            IMediaSample*& pSample = Deref(ppSample);
            pSample = CComObject<CHeapSample>::Create(static_cast<size_t>(m_nSize)).Detach();
        });
    }

    STDMETHODIMP Commit() override { return S_OK; }
    STDMETHODIMP Decommit() override { return S_OK; }
    STDMETHODIMP ReleaseBuffer(IMediaSample*) override { return S_OK; }

private:
    LONG m_nSize = 1;
};

} // namespace

void CSample::SetBuffer(std::span<BYTE> buffer) noexcept
{
    m_Buffer = buffer;
    // A new buffer counts as wholly valid, which is why NewSample sets no length.
    m_nLength = static_cast<LONG>(buffer.size());
}

STDMETHODIMP CSample::GetPointer(BYTE** ppBuffer)
{
    return ComCall([&] { Deref(ppBuffer) = m_Buffer.data(); });
}

STDMETHODIMP CSample::SetActualDataLength(LONG nLength)
{
    if (nLength < 0 || nLength > GetSize())
        return VFW_E_BUFFER_OVERFLOW;
    m_nLength = nLength;
    return S_OK;
}

STDMETHODIMP CSample::GetTime(REFERENCE_TIME* pnStart, REFERENCE_TIME* pnStop)
{
    return ComCall([&] {
        if (!m_nStart)
            return VFW_E_SAMPLE_TIME_NOT_SET;
        Deref(pnStart) = *m_nStart;
        // Without a stop time the answer is start + 1, so that the interval is not empty: a start
        // of 500 gives 501, and the result code tells the caller that no stop was set.
        Deref(pnStop) = m_nStop.value_or(*m_nStart + 1);
        return m_nStop ? S_OK : VFW_S_NO_STOP_TIME;
    });
}

STDMETHODIMP CSample::SetTime(REFERENCE_TIME* pnStart, REFERENCE_TIME* pnStop)
{
    // A null pointer clears the time that it stands for; without a start, GetTime fails even if a
    // stop is set.
    m_nStart = pnStart ? std::optional(*pnStart) : std::nullopt;
    m_nStop = pnStop ? std::optional(*pnStop) : std::nullopt;
    return S_OK;
}

STDMETHODIMP CSample::SetSyncPoint(BOOL bSyncPoint)
{
    m_bSyncPoint = bSyncPoint;
    return S_OK;
}

STDMETHODIMP CSample::GetMediaType(AM_MEDIA_TYPE** ppType)
{
    return ComCall([&] {
        Deref(ppType) = nullptr;
        return S_FALSE;
    });
}

CComPtr<IMediaSample> NewSample(std::span<const BYTE> bytes)
{
    auto pSample = CComObject<CHeapSample>::Create(bytes.size());
    BYTE* pBytes = nullptr;
    ThrowIfFailed(pSample->GetPointer(&pBytes));
    std::ranges::copy(bytes, pBytes);
    return pSample;
}

std::span<const BYTE> BytesOf(IMediaSample& sample)
{
    BYTE* pBytes = nullptr;
    ThrowIfFailed(sample.GetPointer(&pBytes));
    return {pBytes, static_cast<size_t>(sample.GetActualDataLength())};
}

CComPtr<IMemAllocator> NewSampleAllocator()
{
    return CComObject<CSampleAllocator>::Create();
}
