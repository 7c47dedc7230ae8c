#include "foundation/KBufMalloc.h"

#include "foundation/KFrame.h"

constexpr CKSource kSource{L".\\KBufMalloc", L"CKBufMalloc"};

CKBufMalloc::CKBufMalloc(uint64_t nSize)
{
    kSource.Frame(L"CKBufMalloc").Shield([&] { Alloc(nSize); });
}

void CKBufMalloc::Alloc(uint64_t nSize)
{
    kSource.Guard(L"Alloc", [&](const CKFrame& frame) {
        Clear();
        if (!Resize(nSize))
            throw frame.Win32Error(ERROR_OUTOFMEMORY);
    });
}

void CKBufMalloc::Realloc(uint64_t nSize)
{
    if (!Resize(nSize))
        throw kSource.Frame(L"Realloc").Win32Error(ERROR_OUTOFMEMORY);
}

void CKBufMalloc::Clear()
{
    m_pBlock.reset();
    m_nSize = 0;
}

bool CKBufMalloc::Resize(uint64_t nSize)
{
    if (nSize == 0) {
        Clear();
        return true;
    }
    if (!CanAllocate(nSize))
        return false;

    BYTE* pOld = m_pBlock.release();
    auto* pNew = static_cast<BYTE*>(std::realloc(pOld, static_cast<size_t>(nSize)));
    m_pBlock.reset(pNew ? pNew : pOld);
    if (pNew)
        m_nSize = nSize;
    return pNew != nullptr;
}
