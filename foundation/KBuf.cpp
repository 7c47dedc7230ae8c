#include "foundation/KBuf.h"

#include "foundation/KFrame.h"

#include <cstring>

void CKBuf::Copy(const void* pData, uint64_t nSize)
{
    CKFrame(L".\\KBuf", L"CKBuf", L"Copy").Guard([&] {
        Clear();
        if (nSize == 0)
            return;
        Alloc(nSize);
        const CKLockHolder holder(this);
        std::memcpy(GetBuf(), pData, static_cast<size_t>(nSize));
    });
}
