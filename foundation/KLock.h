// The two kinds of lock behind one interface, and the holder that takes either for a scope.
#pragma once

#include "platform/CriticalSection.h"

#include <atomic>
#include <string>

class CKLock {
public:
    CKLock() = default;
    CKLock(const CKLock&) = delete;
    CKLock& operator=(const CKLock&) = delete;

    // True when the caller now holds the lock.
    virtual bool Lock() = 0;
    virtual void Unlock() = 0;

protected:
    ~CKLock() = default;
};

// A re-entrant lock within the process.
class CKCOMLock final : public CKLock, private CComAutoCriticalSection {
public:
    bool Lock() override;
    void Unlock() override;
};

// A re-entrant mutex. One with a name is shared by all processes; without Init, the first Lock makes an unnamed one.
class CKMutexLock final : public CKLock {
public:
    ~CKMutexLock();

    // Init and Clear replace the mutex, so no other thread may be using the lock meanwhile.
    void Init(const std::wstring& strName, bool bGlobal);
    void Clear();

    // How long Lock waits before it gives up; INFINITE by default. Any thread may change it at any time.
    void SetTimeout(DWORD nMilliseconds) { m_nTimeout = nMilliseconds; }

    bool Lock() override;
    void Unlock() override;

private:
    void Open(const std::wstring& strName, bool bGlobal);

    std::atomic<DWORD> m_nTimeout{INFINITE};
    std::atomic<HANDLE> m_hMutex{nullptr};
    std::atomic<bool> m_bLocked{false};
};

// Holds a lock for a scope, and gives it back only if it got it.
class CKLockHolder {
public:
    explicit CKLockHolder(CKLock* pLock) : m_bLocked(pLock->Lock()), m_pLock(pLock) {}
    CKLockHolder(const CKLockHolder&) = delete;
    CKLockHolder& operator=(const CKLockHolder&) = delete;
    virtual ~CKLockHolder();

    bool IsLocked() const { return m_bLocked; }

private:
    bool m_bLocked;
    CKLock* m_pLock;
};
