// Transcoders side by side in one process, each taking the next job of one list, while other threads make requests of
// them at random. A stress run, not a test: it prints what happened, and the run's caller judges it.
//
//   crowd LIST [transcoders=8] [harassers=4] [seed=1] [aborts=3] [quiet_every=40] [patience=120]
//
// LIST is a UTF-8 file with a job a line: IN, OUT, FORMAT and options (see Host.h), with tabs between them. Each job
// prints a line "job". Every quiet_every jobs, and at the end, the crowd falls quiet: no job runs, no request is made
// and no listener is connected but the transcoders' own; then a line "sample" gives the process's handles and private
// bytes. At the end come a line "calls" and a line "end". A crowd in which no job has ended for patience seconds
// prints lines "stuck" and exits with code 2.
#include "platform/WideString.h"
#include "tests/driver/Output.h"
#include "tests/stress/crowd/Harasser.h"
#include "tests/windows/support/Com.h"
#include "tests/windows/support/Handles.h"

#include <psapi.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <sstream>

namespace {

using namespace std::chrono_literals;

struct SSettings {
    std::wstring strList;
    int nTranscoders = 8;
    int nHarassers = 4;
    unsigned nSeed = 1;
    int nAbortsPerMille = 3;
    size_t nQuietEvery = 40;
    std::chrono::seconds patience{120}; // the longest that no job may end
};

SSettings ReadSettings(int nArguments, wchar_t** ppszArguments)
{
    if (nArguments < 2)
        throw std::runtime_error("usage: crowd LIST [name=value...]");
    SSettings settings{ppszArguments[1]};
    const std::map<std::wstring, std::function<void(int)>> names = {
        {L"transcoders", [&](int n) { settings.nTranscoders = n; }},
        {L"harassers", [&](int n) { settings.nHarassers = n; }},
        {L"seed", [&](int n) { settings.nSeed = n; }},
        {L"aborts", [&](int n) { settings.nAbortsPerMille = n; }},
        {L"quiet_every", [&](int n) { settings.nQuietEvery = n; }},
        {L"patience", [&](int n) { settings.patience = std::chrono::seconds(n); }},
    };
    for (int n = 2; n < nArguments; ++n) {
        const std::wstring strArgument = ppszArguments[n];
        const size_t nSign = strArgument.find(L'=');
        names.at(strArgument.substr(0, nSign))(std::stoi(strArgument.substr(nSign + 1)));
    }
    return settings;
}

std::vector<SJobLine> ReadJobs(const std::wstring& strList)
{
    std::ifstream file(strList.c_str(), std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read the list");
    std::vector<SJobLine> jobs;
    for (std::string strLine; std::getline(file, strLine);) {
        std::vector<std::wstring> words;
        std::wistringstream stream(FromMultiByte(strLine, CP_UTF8));
        for (std::wstring strWord; std::getline(stream, strWord, L'\t');)
            words.push_back(strWord);
        if (words.size() >= 3)
            jobs.push_back({jobs.size(), words[0], words[1], std::stoul(words[2]), {words.begin() + 3, words.end()}});
    }
    return jobs;
}

// "Event=12 Thread=4 ...", and the number of all.
std::pair<std::wstring, int> DescribeOpenHandles()
{
    std::wstring strCounts;
    int nAll = 0;
    for (const auto& [strKind, nCount] : CountOpenHandles()) {
        strCounts += (strCounts.empty() ? L"" : L" ") + strKind + L"=" + std::to_wstring(nCount);
        nAll += nCount;
    }
    return {strCounts, nAll};
}

// The committed memory that is the process's own: heaps, stacks and the like, but no mapped image or file.
long long CountPrivateBytes()
{
    long long nBytes = 0;
    MEMORY_BASIC_INFORMATION region{};
    for (const char* pAt = nullptr; VirtualQuery(pAt, &region, sizeof(region)) == sizeof(region);
         pAt = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            nBytes += static_cast<long long>(region.RegionSize);
    }
    return nBytes;
}

void PrintSample(size_t nJobsEnded, const char* pszWhen)
{
    PROCESS_MEMORY_COUNTERS memory{};
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory));
    const auto [strHandles, nHandles] = DescribeOpenHandles();
    CLine("sample")
        .Add("when", pszWhen)
        .Add("jobs", static_cast<long long>(nJobsEnded))
        .Add("handles", nHandles)
        .Add("handle_kinds", strHandles)
        .Add("private_bytes", CountPrivateBytes())
        .Add("working_set", static_cast<long long>(memory.WorkingSetSize))
        .Print();
}

// Lets the hosts take jobs up to a gate, and the harassers work while the gate is open.
class CCrowd {
public:
    CCrowd(const SSettings& settings, std::vector<SJobLine> jobs) : m_Settings(settings), m_Jobs(std::move(jobs))
    {
        for (int n = 0; n < settings.nTranscoders; ++n)
            m_Hosts.push_back(std::make_unique<CHost>(n));
        for (int n = 0; n < settings.nHarassers; ++n)
            m_Harassers.push_back(
                std::make_unique<CHarasser>(m_Hosts, settings.nSeed * 1000 + n, settings.nAbortsPerMille, m_Counts));
    }

    void Run()
    {
        PrintSample(0, "start");
        std::vector<std::future<void>> threads;
        threads.reserve(m_Hosts.size() + m_Harassers.size());
        for (const auto& pHost : m_Hosts)
            threads.push_back(std::async(std::launch::async, [&] { Host(*pHost); }));
        for (const auto& pHarasser : m_Harassers)
            threads.push_back(std::async(std::launch::async, [&] { Harass(*pHarasser); }));

        for (size_t nGate = 0; nGate < m_Jobs.size();) {
            nGate = std::min(nGate + m_Settings.nQuietEvery, m_Jobs.size());
            Open(nGate);
            AwaitJobsEnded(nGate);
            Close();
            PrintSample(nGate, nGate == m_Jobs.size() ? "end" : "quiet");
        }
        m_bOver = true;
        Open(m_Jobs.size());
        for (auto& thread : threads)
            thread.get();

        CLine calls("calls");
        for (int nCall = 0; nCall < kCalls; ++nCall) {
            calls.Add(kCallNames[nCall], m_Counts.made[nCall].load());
            calls.Add(std::string(kCallNames[nCall]) + "_taken", m_Counts.taken[nCall].load());
            calls.Add(std::string(kCallNames[nCall]) + "_failed", m_Counts.failed[nCall].load());
        }
        calls.Print();
    }

private:
    void Host(CHost& host)
    {
        const CComApartment apartment;
        for (size_t nJob = m_nNextJob++; nJob < m_Jobs.size(); nJob = m_nNextJob++) {
            {
                std::unique_lock lock(m_Mutex);
                m_Changed.wait(lock, [&] { return nJob < m_nGate; });
            }
            host.Run(m_Jobs[nJob]);
            const std::lock_guard lock(m_Mutex);
            ++m_nJobsEnded;
            m_Changed.notify_all();
        }
    }

    void Harass(CHarasser& harasser)
    {
        const CComApartment apartment;
        while (!m_bOver) {
            std::unique_lock lock(m_Mutex);
            if (!m_bOpen) {
                lock.unlock();
                harasser.LetGo();
                lock.lock();
                ++m_nHarassersAside;
                m_Changed.notify_all();
                m_Changed.wait(lock, [&] { return m_bOpen || m_bOver; });
                --m_nHarassersAside;
                continue;
            }
            lock.unlock();
            harasser.Act();
        }
        harasser.LetGo();
    }

    void Open(size_t nGate)
    {
        const std::lock_guard lock(m_Mutex);
        m_nGate = nGate;
        m_bOpen = true;
        m_Changed.notify_all();
    }

    // The crowd falls quiet once every harasser has stepped aside.
    void Close()
    {
        std::unique_lock lock(m_Mutex);
        m_bOpen = false;
        m_Changed.notify_all();
        m_Changed.wait(lock, [&] { return m_nHarassersAside == m_Harassers.size(); });
    }

    void AwaitJobsEnded(size_t nJobs)
    {
        std::unique_lock lock(m_Mutex);
        for (size_t nEnded = m_nJobsEnded; m_nJobsEnded < nJobs; nEnded = m_nJobsEnded) {
            if (!m_Changed.wait_for(lock, m_Settings.patience, [&] { return m_nJobsEnded != nEnded; }))
                ReportStuck();
        }
    }

    [[noreturn]] void ReportStuck() const
    {
        for (size_t n = 0; n < m_Hosts.size(); ++n)
            CLine("stuck").Add("host", static_cast<long long>(n)).Add("doing", m_Hosts[n]->GetActivity()).Print();
        for (size_t n = 0; n < m_Harassers.size(); ++n)
            CLine("stuck")
                .Add("harasser", static_cast<long long>(n))
                .Add("doing", m_Harassers[n]->GetActivity())
                .Print();
        // Whatever is stuck would hold up an orderly exit too.
        TerminateProcess(GetCurrentProcess(), 2);
        std::abort();
    }

    const SSettings m_Settings;
    const std::vector<SJobLine> m_Jobs;
    std::vector<std::unique_ptr<CHost>> m_Hosts;
    std::vector<std::unique_ptr<CHarasser>> m_Harassers;
    SCallCounts m_Counts;

    std::atomic<size_t> m_nNextJob{0};
    std::atomic<bool> m_bOver{false};
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    size_t m_nGate = 0;
    bool m_bOpen = false;
    size_t m_nJobsEnded = 0;
    size_t m_nHarassersAside = 0;
};

} // namespace

int wmain(int nArguments, wchar_t** ppszArguments)
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    int nExitCode = 1;
    try {
        const SSettings settings = ReadSettings(nArguments, ppszArguments);
        const auto start = std::chrono::steady_clock::now();
        {
            CCrowd crowd(settings, ReadJobs(settings.strList));
            crowd.Run();
        }
        PrintSample(0, "released");
        CLine("end").Add("wall_ms", (std::chrono::steady_clock::now() - start) / 1ms).Print();
        nExitCode = 0;
    } catch (const _com_error& error) {
        std::fprintf(stderr, "crowd: 0x%08lX\n", error.Error());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "crowd: %s\n", error.what());
    }
    CoUninitialize();
    return nExitCode;
}
