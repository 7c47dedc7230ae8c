// A buffer on the C heap. It needs no lock.
#pragma once

#include "foundation/KBuf.h"
#include "platform/Handle.h"

#include <cstdlib>

class CKBufMalloc final : public CKBuf {
public:
    CKBufMalloc() = default;
    // Without enough memory it logs a warning and stays empty: ask GetSize before writing.
    explicit CKBufMalloc(uint64_t nSize);

    void Alloc(uint64_t nSize) override;
    void Realloc(uint64_t nSize) override;
    BYTE* GetBuf() override { return m_pBlock.get(); }
    void Clear() override;
    uint64_t GetSize() const override { return m_nSize; }

private:
    bool Resize(uint64_t nSize);

    COwned<BYTE*, std::free> m_pBlock;
    uint64_t m_nSize = 0;
};
