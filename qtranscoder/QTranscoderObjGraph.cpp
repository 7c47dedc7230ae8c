// The controls of the job's graph: running, pausing and stopping it, and installing sample callbacks in its filters.
#include "qtranscoder/QTranscoderObj.h"

#include "foundation/KLogging.h"
#include "qtranscoder/QTranscodeGraphUtils.h"
#include "qtranscoder/QTranscodeProgress.h"

namespace {

// A change of state gets a minute.
constexpr LONG kStateWaitMs = 250;
constexpr int kMaxStateWaits = 240;

// Asks for the graph's state until isOver(result). Returns that result, or VFW_E_TIMEOUT.
template <class IsOver>
HRESULT AwaitState(const CComPtr<IMediaControl>& pControl, OAFilterState& nState, IsOver&& isOver)
{
    for (int nWaits = 0; nWaits < kMaxStateWaits; ++nWaits) {
        if (const HRESULT hr = pControl->GetState(kStateWaitMs, &nState); isOver(hr))
            return hr;
    }
    return VFW_E_TIMEOUT;
}

// Pauses or stops the graph, and waits until it says so.
bool Halt(const CGraphPtr& pGraph, FILTER_STATE eTarget, const wchar_t* pszFailureFormat)
{
    const auto pControl = pGraph.As<IMediaControl>();
    if (!pControl)
        return false;

    HRESULT hr = eTarget == State_Paused ? pControl->Pause() : pControl->Stop();
    OAFilterState nState = State_Running;
    if (SUCCEEDED(hr))
        hr = AwaitState(pControl, nState, [&](HRESULT hrState) { return FAILED(hrState) || nState == eTarget; });
    if (FAILED(hr))
        CKLogging::Log(kLogDebug, pszFailureFormat, hr);
    return SUCCEEDED(hr);
}

} // namespace

HRESULT CQTranscoder::RunGraph()
{
    return kSource.Traced(L"RunGraph", [&] {
        const auto pControl = m_pGraph.As<IMediaControl>();
        if (!pControl)
            return E_POINTER;
        if (const HRESULT hr = pControl->Run(); hr != S_FALSE)
            return hr;

        OAFilterState nState = State_Stopped;
        const HRESULT hr =
            AwaitState(pControl, nState, [](HRESULT hrState) { return hrState != VFW_S_STATE_INTERMEDIATE; });
        return hr == S_OK && nState != State_Running ? E_UNEXPECTED : hr;
    });
}

bool CQTranscoder::PauseGraph()
{
    return kSource.Traced(L"PauseGraph",
                          [&] { return Halt(m_pGraph, State_Paused, L"Pausing the graph failed (HRESULT = %li)\n"); });
}

bool CQTranscoder::StopGraph()
{
    return kSource.Traced(
        L"StopGraph", [&] { return Halt(m_pGraph, State_Stopped, L"Stopping the graph failed (HRESULT = %li)\n"); });
}

// False if the graph has no such filter, or the filter takes no callback.
bool CQTranscoder::SetSampleCallback(REFCLSID clsid, CCallbackSlot& slot)
{
    return kSource.Traced(L"SetSampleCallback", [&] {
        const auto pFilter = CQTranscodeGraphUtils::GetFilter(m_pGraph, clsid).As<IMpegableDeliver>();
        return pFilter && slot.Attach(pFilter);
    });
}

void CQTranscoder::ClearSampleCallback(CCallbackSlot& slot)
{
    kSource.Traced(L"ClearSampleCallback", [&] { slot.Clear(); });
}
