#include "foundation/KLock.h"

#include "foundation/KFrame.h"
#include "foundation/KLogging.h"
#include "foundation/KSystem.h"
#include "platform/Handle.h"

#include <tuple>

namespace {

constexpr const wchar_t* kFile = L".\\KLock";
constexpr CKSource kMutex{kFile, L"CKMutexLock"};
constexpr CKFrame kInit = kMutex.Frame(L"Init");

} // namespace

bool CKCOMLock::Lock()
{
    lock();
    return true;
}

void CKCOMLock::Unlock()
{
    unlock();
}

CKMutexLock::~CKMutexLock()
{
    kMutex.Frame(L"~CKMutexLock").Shield([&] { Clear(); });
    const CHandle hLeft(m_hMutex); // the mutex that a failed Clear left open
}

void CKMutexLock::Init(const std::wstring& strName, bool bGlobal)
{
    kInit.Guard([&] {
        Clear();
        Open(strName, bGlobal);
    });
}

void CKMutexLock::Clear()
{
    kMutex.Guard(L"Clear", [&] {
        if (m_bLocked)
            Unlock();
        const CHandle hOld(m_hMutex.exchange(nullptr));
    });
}

bool CKMutexLock::Lock()
{
    return kMutex.Guard(L"Lock", [&] {
        if (!m_hMutex)
            kInit.Guard([&] { Open(L"", true); });
        const DWORD nResult = WaitForSingleObject(m_hMutex, m_nTimeout);
        if (nResult != WAIT_OBJECT_0 && nResult != WAIT_ABANDONED)
            return false;
        m_bLocked = true;
        return true;
    });
}

void CKMutexLock::Unlock()
{
    kMutex.Guard(L"Unlock", [&](const CKFrame& frame) {
        // Cleared first: once the mutex is released, the flag is the next owner's.
        m_bLocked = false;
        if (!m_hMutex || ReleaseMutex(m_hMutex))
            return;
        CKException failure = frame.Win32Error();
        failure.AddParameter(L"ThreadID", static_cast<int>(GetCurrentThreadId()));
        CKLogging::Log(kLogWarning, L"%s\n", failure.GetDescription().c_str());
    });
}

// When threads race to make the first mutex, one of the mutexes is kept and all of them use that one.
void CKMutexLock::Open(const std::wstring& strName, bool bGlobal)
{
    std::wstring strObjectName = strName;
    SECURITY_ATTRIBUTES attributes;
    SECURITY_DESCRIPTOR descriptor;
    const bool bNamed = !strName.empty();
    if (bNamed) {
        CKSystem::MakeSecurityAttributes(attributes, descriptor);
        CKSystem::MakeKernelObjectName(strObjectName, bGlobal);
    }

    CHandle hMutex(CreateMutexW(bNamed ? &attributes : nullptr, FALSE, bNamed ? strObjectName.c_str() : nullptr));
    if (!hMutex)
        throw kInit.Win32Error().With(L"MutexName", strObjectName);
    if (HANDLE hNone = nullptr; m_hMutex.compare_exchange_strong(hNone, hMutex.get()))
        std::ignore = hMutex.release();
}

CKLockHolder::~CKLockHolder()
{
    if (m_bLocked)
        CKFrame(kFile, L"CKLockHolder", L"~CKLockHolder").Shield([&] { m_pLock->Unlock(); });
}
