// A thread's worth of requests at random to the crowd's transcoders: Pause, Continue, Abort, GetState, and listeners
// that come and go.
#pragma once

#include "tests/stress/crowd/Host.h"

#include <array>
#include <atomic>
#include <memory>
#include <random>

enum ECall { Pause, Continue, Abort, GetState, Advise, Unadvise, kCalls };

inline constexpr std::array<const char*, kCalls> kCallNames = {"pause",    "continue", "abort",
                                                               "getstate", "advise",   "unadvise"};

// What all the harassers did, by the kind of call.
struct SCallCounts {
    std::array<std::atomic<long long>, kCalls> made{};
    std::array<std::atomic<long long>, kCalls> taken{}; // answered TRUE, or a listener connected or let go
    std::array<std::atomic<long long>, kCalls> failed{};
};

class CHarasser {
public:
    // An abort is drawn nAbortsPerMille times in a thousand calls.
    CHarasser(const std::vector<std::unique_ptr<CHost>>& hosts, unsigned nSeed, int nAbortsPerMille,
              SCallCounts& counts);

    // Makes one request, then waits a little.
    void Act();

    // Unadvises every listener that it connected.
    void LetGo();

    // The call under way, for a report on a crowd that has stopped moving.
    std::string GetActivity() const;

private:
    ECall Draw();
    bool Call(ECall eCall, IQTranscoder* pTranscoder);

    const std::vector<std::unique_ptr<CHost>>& m_Hosts;
    std::mt19937 m_Random;
    int m_nAbortsPerMille;
    SCallCounts& m_Counts;
    std::vector<std::unique_ptr<CEventRecorder>> m_PassersBy;
    std::atomic<int> m_nCall{kCalls};
    std::atomic<int> m_nTarget{-1};
};
