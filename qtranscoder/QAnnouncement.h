// Tracks the Paused or Continued event that is on its way to the listeners. Its sender holds the object lock and is
// not the job's thread, so the listeners' own calls and the end of the job must both know of it.
#pragma once

#include <windows.h>

#include <atomic>

class CQAnnouncement {
public:
    // Marks an event as under way for a scope. One that a listener causes counts as part of the outer one.
    class CScope {
    public:
        explicit CScope(CQAnnouncement& announcement);
        CScope(const CScope&) = delete;
        CScope& operator=(const CScope&) = delete;
        ~CScope();

    private:
        CQAnnouncement& m_Announcement;
        bool m_bOutermost;
    };

    // Whether the current call comes from a listener of that event. A listener in another apartment calls back on a
    // thread of COM's, which would wait for the object lock for ever.
    bool IsCaller() const;

    // Lets the event arrive before the one that closes the job. The wait is bounded, because a listener may itself be
    // waiting for the job to end.
    void AwaitEnd() const;

private:
    static constexpr DWORD kNone = 0;

    std::atomic<DWORD> m_nCallChain{kNone};
};
