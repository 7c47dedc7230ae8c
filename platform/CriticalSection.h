// A re-entrant lock within the process; std::scoped_lock holds it for a scope.
#pragma once

#include <windows.h>

#include <mutex>

class CComAutoCriticalSection {
public:
    CComAutoCriticalSection() noexcept { InitializeCriticalSection(&m_Section); }
    CComAutoCriticalSection(const CComAutoCriticalSection&) = delete;
    CComAutoCriticalSection& operator=(const CComAutoCriticalSection&) = delete;
    ~CComAutoCriticalSection() { DeleteCriticalSection(&m_Section); }

    void lock() noexcept { EnterCriticalSection(&m_Section); }
    void unlock() noexcept { LeaveCriticalSection(&m_Section); }

private:
    CRITICAL_SECTION m_Section;
};
