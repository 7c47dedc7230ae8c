#include "platform/MediaType.h"

#include "platform/Handle.h"

#include <new>

void FreeMediaTypeFormat(AM_MEDIA_TYPE& type) noexcept
{
    if (std::exchange(type.cbFormat, 0) != 0)
        CoTaskMemFree(std::exchange(type.pbFormat, nullptr));
    if (IUnknown* pUnknown = std::exchange(type.pUnk, nullptr))
        pUnknown->Release();
}

CMediaType::CMediaType(REFGUID major, REFGUID sub) noexcept : CMediaType()
{
    majortype = major;
    subtype = sub;
}

CMediaType::CMediaType(const AM_MEDIA_TYPE& other) : CMediaType(other.majortype, other.subtype)
{
    bFixedSizeSamples = other.bFixedSizeSamples;
    bTemporalCompression = other.bTemporalCompression;
    lSampleSize = other.lSampleSize;
    formattype = other.formattype;
    if (other.cbFormat != 0 && other.pbFormat)
        std::memcpy(AllocateFormat(other.formattype, other.cbFormat), other.pbFormat, other.cbFormat);
    pUnk = other.pUnk;
    if (pUnk)
        pUnk->AddRef();
}

CMediaType CMediaType::Adopt(AM_MEDIA_TYPE* pType) noexcept
{
    const CTaskMemory<AM_MEDIA_TYPE> pRecord(pType);
    CMediaType type;
    if (pRecord)
        static_cast<AM_MEDIA_TYPE&>(type) = *pRecord;
    return type;
}

void* CMediaType::AllocateFormat(GUID type, size_t nSize)
{
    void* pBlock = CoTaskMemAlloc(nSize);
    if (!pBlock)
        throw std::bad_alloc();
    FreeMediaTypeFormat(*this);
    formattype = type;
    cbFormat = static_cast<ULONG>(nSize);
    pbFormat = static_cast<BYTE*>(std::memset(pBlock, 0, nSize));
    return pBlock;
}
