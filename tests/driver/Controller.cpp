/*
 * Acts on a running job at a scripted moment. OnEvent records progress and, on the first event
 * with the script's name, starts a thread that takes the actions in order and prints a line for
 * each. The two threads share m_nDone, which Advance polls, and m_FirstDone, which can hold the
 * event's thread until the first action is over.
 */
#include "tests/driver/Controller.h"

#include "platform/WideString.h"
#include "qtranscoder/QTranscodeConstants.h"
#include "tests/driver/Output.h"

#include <limits>
#include <map>

namespace {

constexpr long long kEnded = std::numeric_limits<long long>::max();
constexpr DWORD kSettleMs = 300;
constexpr int kMostSettleRounds = 100;
constexpr DWORD kHoldMs = 2200; // two of the transcoder's polls

long long GetProcessorMs()
{
    FILETIME created{};
    FILETIME ended{};
    FILETIME kernel{};
    FILETIME user{};
    GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
    // A FILETIME counts units of 100 nanoseconds, so 10000 of them make a millisecond.
    const auto toMs = [](FILETIME time) { return (time.dwHighDateTime * 0x100000000LL + time.dwLowDateTime) / 10000; };
    return toMs(kernel) + toMs(user);
}

long long GetProcessorMsDuring(DWORD nMs)
{
    const long long nBefore = GetProcessorMs();
    Sleep(nMs);
    return GetProcessorMs() - nBefore;
}

// What is already in the graph's queues may still be worked off after a pause.
long long Hold()
{
    // Waits for a round of 300 ms that uses no measurable processor time, but for no more than 100
    // rounds, about 30 seconds. Only then does the measurement start.
    for (int n = 0; n < kMostSettleRounds && GetProcessorMsDuring(kSettleMs) > 0; ++n) {}
    return GetProcessorMsDuring(kHoldMs);
}

} // namespace

CController::CController(CComPtr<IQTranscoder> pTranscoder, std::vector<std::wstring> script)
    : m_pTranscoder(std::move(pTranscoder)), m_Script(std::move(script))
{
}

void CController::OnEvent(const STranscodeEvent& event)
{
    const long nType = event.GetType();
    // Taking the maximum keeps progress from falling, and keeps kEnded in place if a progress
    // event comes late.
    if (nType == EQTranscodeEvent_Progress)
        m_nDone = std::max(m_nDone.load(), event.Get(TRANSCODE_EVENT_PROPERTY_PROGRESSDONE).llVal);
    else if (nType == EQTranscodeEvent_Completed || nType == EQTranscodeEvent_Aborted
             || nType == EQTranscodeEvent_Error)
        m_nDone = kEnded;

    // The exchange stands last so that only a matching event can use up the single start.
    if (m_Script.size() < 2 || event.GetName() != ToMultiByte(m_Script[0]) || m_bStarted.exchange(true))
        return;

    // The thread belongs to the process's multi-threaded apartment without joining it. A failure ends the driver.
    m_Thread = std::async(std::launch::async, [this]() noexcept {
        Act(m_Script[1]);
        m_FirstDone.set_value();
        for (size_t n = 2; n < m_Script.size(); ++n)
            Act(m_Script[n]);
    });
    // Waiting for advance could block the very thread that delivers the progress it waits for.
    if (m_Script[1] != L"advance")
        m_FirstDone.get_future().wait();
}

void CController::Advance() const
{
    // Ends on any change, including the jump to kEnded, and at once if the job is already over.
    for (const long long nBefore = m_nDone; nBefore != kEnded && m_nDone == nBefore;)
        Sleep(10);
}

void CController::Act(const std::wstring& strAction) const
{
    // An action found neither here nor below makes at() throw, which ends the process because the
    // thread's function is noexcept.
    const std::map<std::wstring, decltype(&IQTranscoder::Pause)> requests = {
        {L"pause", &IQTranscoder::Pause}, {L"continue", &IQTranscoder::Continue}, {L"abort", &IQTranscoder::Abort}};

    CLine line("action");
    line.Add("name", strAction);
    if (strAction == L"hold")
        line.Add("cpu_ms", Hold());
    else if (strAction == L"advance")
        Advance();
    else
        line.Add("answer", m_pTranscoder.Read(requests.at(strAction)) ? "true" : "false");
    line.Add("state", m_pTranscoder.Read(&IQTranscoder::GetState)).Print();
}
