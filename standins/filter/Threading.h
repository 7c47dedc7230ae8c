// The streaming threads of the filters, and what they wait on.
#pragma once

#include "platform/ComError.h"
#include "platform/Handle.h"

#include <process.h>

#include <functional>
#include <mutex>

// A lock with a condition. std::scoped_lock holds it for a scope.
class CMonitor {
public:
    void lock() noexcept { AcquireSRWLockExclusive(&m_Lock); }
    void unlock() noexcept { ReleaseSRWLockExclusive(&m_Lock); }

    // To be called with the lock held.
    template <class Condition>
    void WaitUntil(Condition&& condition)
    {
        while (!condition())
            SleepConditionVariableSRW(&m_Changed, &m_Lock, INFINITE, 0);
    }

    void Notify() noexcept { WakeAllConditionVariable(&m_Changed); }

    // Makes a change under the lock and tells those who wait.
    template <class Change>
    void Update(Change&& change)
    {
        const std::scoped_lock lock(*this);
        change();
        Notify();
    }

private:
    SRWLOCK m_Lock = SRWLOCK_INIT;
    CONDITION_VARIABLE m_Changed = CONDITION_VARIABLE_INIT;
};

// Runs a body that does not throw; the destructor waits for its end.
class CThread {
public:
    explicit CThread(std::function<void()> body)
        : m_Body(std::move(body)),
          m_hThread(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, Main, this, 0, nullptr)))
    {
        if (!m_hThread)
            ThrowComError(E_OUTOFMEMORY);
    }
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;
    ~CThread() { WaitForSingleObject(m_hThread.get(), INFINITE); }

private:
    // A 32-bit thread starts on a stack of 4 bytes' alignment; the codecs' SSE code counts on 16.
    __attribute__((force_align_arg_pointer)) static unsigned __stdcall Main(void* pThread)
    {
        static_cast<CThread*>(pThread)->m_Body();
        return 0;
    }

    std::function<void()> m_Body;
    CHandle m_hThread;
};
