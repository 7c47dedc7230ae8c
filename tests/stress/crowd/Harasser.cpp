/*
 * Fires random requests at a shared set of transcoders and tallies how each one ended. Act draws a
 * call and a host, publishes both in atomics so that GetActivity can be asked from another thread,
 * and passes the request to Call, whose answer decides whether it counts as taken. The listeners
 * connected on the way belong to this object until a later draw or LetGo drops them.
 */
#include "tests/stress/crowd/Harasser.h"

#include "platform/WideString.h"
#include "tests/driver/Output.h"

namespace {

constexpr size_t kMostPassersBy = 6;
constexpr unsigned kMostSleepMs = 20;

// Out of a thousand draws, after the aborts.
constexpr std::array<std::pair<ECall, int>, 4> kShares = {
    {{Pause, 200}, {Continue, 250}, {GetState, 350}, {Advise, 100}}};

} // namespace

CHarasser::CHarasser(const std::vector<std::unique_ptr<CHost>>& hosts, unsigned nSeed, int nAbortsPerMille,
                     SCallCounts& counts)
    : m_Hosts(hosts), m_Random(nSeed), m_nAbortsPerMille(nAbortsPerMille), m_Counts(counts)
{
}

void CHarasser::Act()
{
    const ECall eCall = Draw();
    const int nTarget = static_cast<int>(m_Random() % m_Hosts.size());
    // The target is stored before the call, and GetActivity reads them in the opposite order, so a
    // call is not paired with the host of an earlier one.
    m_nTarget = nTarget;
    m_nCall = eCall;
    ++m_Counts.made[eCall];
    try {
        if (Call(eCall, m_Hosts[nTarget]->GetTranscoder()))
            ++m_Counts.taken[eCall];
    } catch (const _com_error& error) {
        ++m_Counts.failed[eCall];
        CLine("fault")
            .Add("call", kCallNames[eCall])
            .Add("host", nTarget)
            .Add("hresult", Format(L"0x%08lX", error.Error()))
            .Add("record", ToString(error.Description()))
            .Print();
    }
    // Reached after a fault too, because the catch block does not rethrow.
    m_nCall = kCalls;
    Sleep(m_Random() % kMostSleepMs);
}

void CHarasser::LetGo()
{
    // Counted as if drawn, so that once LetGo is done the Unadvise calls taken equal the Advise
    // calls taken.
    m_Counts.made[Unadvise] += static_cast<long long>(m_PassersBy.size());
    m_Counts.taken[Unadvise] += static_cast<long long>(m_PassersBy.size());
    m_PassersBy.clear();
}

std::string CHarasser::GetActivity() const
{
    // Read once: Act may store kCalls at any moment, and kCallNames.at(kCalls) would throw.
    const int nCall = m_nCall;
    return nCall == kCalls ? "between calls"
                           : kCallNames.at(nCall) + std::string(" on host ") + std::to_string(m_nTarget);
}

// With 5 aborts per mille, draws 0 to 4 abort. A draw of 300 becomes 295, passes Pause's 200 as 95
// and lands in Continue. The shares add up to 900, so Unadvise gets what the aborts leave of the
// last 100, here 95.
ECall CHarasser::Draw()
{
    int nDraw = static_cast<int>(m_Random() % 1000);
    if (nDraw < m_nAbortsPerMille)
        return Abort;
    nDraw -= m_nAbortsPerMille;
    for (const auto& [eCall, nShare] : kShares) {
        if (nDraw < nShare)
            return eCall;
        nDraw -= nShare;
    }
    return Unadvise;
}

bool CHarasser::Call(ECall eCall, IQTranscoder* pTranscoder)
{
    const CComPtr<IQTranscoder> pTarget(pTranscoder);
    switch (eCall) {
    case Pause:
        return pTarget.Read(&IQTranscoder::Pause) != VARIANT_FALSE;
    case Continue:
        return pTarget.Read(&IQTranscoder::Continue) != VARIANT_FALSE;
    case Abort:
        return pTarget.Read(&IQTranscoder::Abort) != VARIANT_FALSE;
    case GetState:
        pTarget.Read(&IQTranscoder::GetState);
        return true;
    case Advise:
        // A refusal counts as made but not as taken.
        if (m_PassersBy.size() >= kMostPassersBy)
            return false;
        // A listener that asks for the state on every event, as a host's window might.
        m_PassersBy.push_back(std::make_unique<CEventRecorder>(
            pTarget, [pTranscoder](const STranscodeEvent&) { CComPtr(pTranscoder).Read(&IQTranscoder::GetState); }));
        return true;
    default:
        if (m_PassersBy.empty())
            return false;
        m_PassersBy.erase(m_PassersBy.begin() + static_cast<long>(m_Random() % m_PassersBy.size()));
        return true;
    }
}
