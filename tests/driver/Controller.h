// Pauses, continues and aborts a job from a thread of its own, as a host's user would.
#pragma once

#include "tests/windows/support/TranscodeHost.h"

#include <atomic>
#include <future>

class CController {
public:
    // The script is the name of an event, then the actions to take when it first arrives. It may be empty.
    CController(CComPtr<IQTranscoder> pTranscoder, std::vector<std::wstring> script);

    // Holds the event's thread until a first action that is a request is done, so that the job cannot end before it.
    void OnEvent(const STranscodeEvent& event);

private:
    void Advance() const;
    void Act(const std::wstring& strAction) const;

    CComPtr<IQTranscoder> m_pTranscoder;
    std::vector<std::wstring> m_Script;
    std::atomic<bool> m_bStarted = false;
    std::atomic<long long> m_nDone = 0; // the furthest progress, and the greatest number once the job has ended
    std::promise<void> m_FirstDone;
    std::future<void> m_Thread; // its destructor waits
};
