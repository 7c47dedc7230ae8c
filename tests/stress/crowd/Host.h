// One transcoder of the crowd and the jobs that it runs one after another, with a listener that stays advised for the
// transcoder's whole life: what it hears is the story of each job.
#pragma once

#include "tests/windows/support/TranscodeHost.h"

#include <atomic>
#include <mutex>

struct SJobLine {
    size_t nIndex = 0;
    std::wstring strInFile;
    std::wstring strOutFile;
    unsigned long nFormat = 0;
    std::vector<std::wstring>
        options; // video=WIDTH,HEIGHT,FRAMERATE,BITRATE audio=BITRATE[,STREAMS] image=WIDTH,HEIGHT
};

class CHost {
public:
    explicit CHost(int nIndex);

    // Prints a line "job" with the result and the events that the listener heard between the job's start and its end.
    void Run(const SJobLine& job);

    // For other threads' requests. The transcoder lives as long as the host.
    IQTranscoder* GetTranscoder() const { return m_pTranscoder.Get(); }

    // What the host is doing, for a report on a crowd that has stopped moving.
    std::wstring GetActivity() const;

private:
    void SetActivity(std::wstring strActivity);

    int m_nIndex;
    CComPtr<IQTranscoder> m_pTranscoder;
    std::atomic<long> m_nLastHeard{0}; // the type of the last event
    CEventRecorder m_Listener;
    mutable std::mutex m_ActivityLock;
    std::wstring m_strActivity = L"idle";
};
