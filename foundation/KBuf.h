// A buffer of bytes. It is a lock because movable memory has an address only while it is held.
#pragma once

#include "foundation/KLock.h"

#include <cstdint>

class CKBuf : public CKLock {
public:
    bool Lock() override { return true; }
    void Unlock() override {}
    virtual ~CKBuf() = default;

    // Drops the contents.
    virtual void Alloc(uint64_t nSize) = 0;
    // Keeps the contents up to the smaller size, and all of them when it fails.
    virtual void Realloc(uint64_t nSize) = 0;
    virtual BYTE* GetBuf() = 0;
    virtual void Clear() = 0;
    virtual uint64_t GetSize() const = 0;
    // Replaces the contents by a copy of the data.
    virtual void Copy(const void* pData, uint64_t nSize);

protected:
    // No block is larger than the distance that two pointers can have.
    static bool CanAllocate(uint64_t nSize) { return nSize <= PTRDIFF_MAX; }
};
