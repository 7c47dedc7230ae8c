// The owner of a DirectShow media type and its format block.
#pragma once

#include "platform/ComError.h"

#include <strmif.h>

#include <cstring>
#include <utility>

// Frees what a media type points to and clears those fields.
void FreeMediaTypeFormat(AM_MEDIA_TYPE& type) noexcept;

class CMediaType : public AM_MEDIA_TYPE {
public:
    CMediaType() noexcept : AM_MEDIA_TYPE{} {}
    CMediaType(REFGUID major, REFGUID sub) noexcept;
    CMediaType(const AM_MEDIA_TYPE& other);
    CMediaType(const CMediaType& other) : CMediaType(static_cast<const AM_MEDIA_TYPE&>(other)) {}
    CMediaType(CMediaType&& other) noexcept : AM_MEDIA_TYPE(other.Detach()) {}
    ~CMediaType() { FreeMediaTypeFormat(*this); }

    CMediaType& operator=(CMediaType other) noexcept
    {
        std::swap<AM_MEDIA_TYPE>(*this, other);
        return *this;
    }

    // Takes over a record from the task allocator, as enumerators hand them out, and frees the record itself.
    static CMediaType Adopt(AM_MEDIA_TYPE* pType) noexcept;

    // Hands the contents to a caller who frees them.
    AM_MEDIA_TYPE Detach() noexcept { return std::exchange<AM_MEDIA_TYPE>(*this, {}); }

    // Replaces the format block by a zeroed one: a Block and nExtra bytes after it.
    template <class Block>
    Block& NewFormat(REFGUID type, size_t nExtra = 0)
    {
        return *static_cast<Block*>(AllocateFormat(type, sizeof(Block) + nExtra));
    }

    // The format block, if it is of that type and large enough to be a Block; else null.
    template <class Block>
    const Block* GetFormat(REFGUID type) const noexcept
    {
        return formattype == type && cbFormat >= sizeof(Block) ? reinterpret_cast<const Block*>(pbFormat) : nullptr;
    }

private:
    void* AllocateFormat(GUID type, size_t nSize);
};
