#include "foundation/KBufHGlobal.h"

#include "foundation/KFrame.h"

#include <tuple>

constexpr CKSource kSource{L".\\KBufHGlobal", L"CKBufHGlobal"};

CKBufHGlobal::~CKBufHGlobal()
{
    kSource.Frame(L"~CKBufHGlobal").Shield([&] { Clear(); });
}

bool CKBufHGlobal::Lock()
{
    return kSource.Guard(L"Lock", [&](const CKFrame& frame) {
        if (!m_hMemory)
            throw frame.Error(L"Object not initialized.", EKError_NotInitialized);
        m_pLocked = static_cast<BYTE*>(GlobalLock(m_hMemory.get()));
        frame.CheckWin32(m_pLocked != nullptr);
        return true;
    });
}

void CKBufHGlobal::Unlock()
{
    kSource.Guard(L"Unlock", [&](const CKFrame& frame) {
        // Only the last error tells success from failure here, so an older one must not linger.
        SetLastError(NO_ERROR);
        const bool bStillLocked = GlobalUnlock(m_hMemory.get());
        frame.CheckWin32(GetLastError() == NO_ERROR);
        if (bStillLocked)
            throw frame.Error(L"GlobalMem locking failed, Lock/Unlock mismatch.", EKError_LockMismatch);
        m_pLocked = nullptr;
    });
}

void CKBufHGlobal::Alloc(uint64_t nSize)
{
    kSource.Guard(L"Alloc", [&](const CKFrame& frame) {
        Clear();
        if (!CanAllocate(nSize))
            throw frame.Win32Error(ERROR_OUTOFMEMORY);
        m_hMemory.reset(GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(nSize)));
        frame.CheckWin32(m_hMemory != nullptr);
    });
}

void CKBufHGlobal::Realloc(uint64_t /*nSize*/)
{
    kSource.Guard(L"Realloc", [] { ThrowComError(E_NOTIMPL); });
}

BYTE* CKBufHGlobal::GetBuf()
{
    return kSource.Guard(L"GetBuf", [&](const CKFrame& frame) {
        if (!m_pLocked)
            throw frame.Error(L"Array not locked.", EKError_ArrayNotLocked);
        return m_pLocked;
    });
}

void CKBufHGlobal::Clear()
{
    kSource.Guard(L"Clear", [&] {
        if (m_pLocked)
            Unlock();
        m_hMemory.reset();
    });
}

uint64_t CKBufHGlobal::GetSize() const
{
    return kSource.Guard(L"GetSize", [&](const CKFrame& frame) -> uint64_t {
        if (!m_hMemory)
            return 0;
        const SIZE_T nSize = GlobalSize(m_hMemory.get());
        frame.CheckWin32(nSize != 0);
        return nSize;
    });
}

CComPtr<IStream> CKBufHGlobal::DetachStream()
{
    return kSource.Guard(L"DetachStream", [&](const CKFrame& frame) {
        CComPtr<IStream> pStream;
        frame.Check(CreateStreamOnHGlobal(m_hMemory.get(), TRUE, pStream.Put()));
        std::ignore = m_hMemory.release();
        m_pLocked = nullptr;
        return pStream;
    });
}
