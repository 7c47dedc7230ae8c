// A buffer in movable global memory, which a COM stream can take over. It is locked at most once at a time.
#pragma once

#include "foundation/KBuf.h"
#include "platform/ComPtr.h"
#include "platform/Handle.h"

class CKBufHGlobal final : public CKBuf {
public:
    ~CKBufHGlobal() override;

    bool Lock() override;
    void Unlock() override;
    void Alloc(uint64_t nSize) override;
    // Not supported: always fails with E_NOTIMPL.
    void Realloc(uint64_t nSize) override;
    BYTE* GetBuf() override;
    void Clear() override;
    uint64_t GetSize() const override;

    // Hands the memory to a new stream and is empty again. Without memory, the stream has a growable block of its own.
    CComPtr<IStream> DetachStream();

private:
    COwned<HGLOBAL, GlobalFree> m_hMemory;
    BYTE* m_pLocked = nullptr;
};
