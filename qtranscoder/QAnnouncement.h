// Tracks the Paused or Continued event that is on its way to the listeners. Its sender holds the object lock and is
// not the job's thread, so the listeners' own calls and the end of the job must both know of it.
#pragma once

#include <windows.h>

#include <mutex>
#include <optional>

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

    // The calling thread is the one that sends the job's other events.
    void NoteJobThread();

    // Whether such an event is under way and the current call comes from a listener, which must not wait for the object
    // lock. One in a single-threaded apartment calls back on a thread of COM's, and may be handed an event of the job's
    // thread while it is still inside this one, which then cannot end first.
    bool IsFromListener() const;

    // Lets the event arrive before the one that closes the job. The wait is bounded, because a listener may itself be
    // waiting for the job to end.
    void AwaitEnd() const;

private:
    bool IsUnderWay() const;

    mutable std::mutex m_Mutex;
    // COM's logical threads, which follow a chain of calls through apartments: of the event's sender, of the job.
    std::optional<GUID> m_SenderChain;
    std::optional<GUID> m_JobChain;
};
