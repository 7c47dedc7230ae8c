#include "standins/wine/FilterGraph.h"

#include "standins/Fault.h"
#include "standins/wine/WineClasses.h"

#include <algorithm>

namespace {

// The longest that an abort goes unnoticed during a wait.
constexpr DWORD kWaitSliceMs = 20;

bool IsSink(const CComPtr<IBaseFilter>& pFilter)
{
    const auto pFlags = pFilter.TryAs<IAMFilterMiscFlags>();
    return pFlags && (pFlags->GetMiscFlags() & AM_FILTER_MISC_FLAGS_IS_RENDERER);
}

} // namespace

HRESULT CFilterGraph::FinalConstruct()
{
    ThrowIfFailed(GetWinesClassObject(L"quartz.dll", CLSID_FilterGraph)
                      ->CreateInstance(GetControllingUnknown(), IID_IUnknown, m_pInner.PutVoid()));
    m_pBuilder = Borrow<IGraphBuilder>();
    m_pEvent = Borrow<IMediaEventEx>();
    m_pSeeking = Borrow<IMediaSeeking>();
    return S_OK;
}

template <class Interface>
Interface* CFilterGraph::Borrow() const
{
    return &Deref(m_pInner.As<Interface>().Get());
}

void CFilterGraph::FinalRelease()
{
    // After a start that failed half way Wine takes the graph for stopped, and then tries for ever to disconnect the
    // filters that did start.
    ComCall([&] {
        for (const auto& pFilter : GetFilters())
            pFilter->Stop();
    });

    // Wine's object stops and removes the filters as it goes, and they may still ask the graph for its interfaces:
    // the member must stay set until the release has returned.
    if (IUnknown* pInner = m_pInner)
        pInner->Release();
    m_pInner.Detach();
}

HRESULT CFilterGraph::InternalQueryInterface(REFIID riid, void** ppv)
{
    if (SUCCEEDED(
            (QueryAmong<IGraphBuilder, IFilterGraph, IMediaEventEx, IMediaEvent, IMediaSeeking>(this, riid, ppv))))
        return S_OK;
    return m_pInner->QueryInterface(riid, ppv);
}

STDMETHODIMP CFilterGraph::Connect(IPin* pOut, IPin* pIn)
{
    return IsFaultAsked(CLSID_FilterGraph, EFaultStage::Connect) ? VFW_E_CANNOT_CONNECT
                                                                 : m_pBuilder->Connect(pOut, pIn);
}

STDMETHODIMP CFilterGraph::WaitForCompletion(LONG nTimeout, LONG* pnCode)
{
    if (!pnCode)
        return E_POINTER;
    if (IsFaultAsked(CLSID_FilterGraph, EFaultStage::Stream))
        return E_FAIL;
    const auto nLimit = static_cast<DWORD>(nTimeout);
    for (const DWORD nStart = GetTickCount();;) {
        const HRESULT hr = m_pEvent->WaitForCompletion(static_cast<LONG>(std::min(nLimit, kWaitSliceMs)), pnCode);
        if (FAILED(hr) && hr != E_ABORT)
            return hr;
        // Looked for after the wait, so that an abort wins over the completion that follows it.
        if (const auto nAbortCode = TakeAbortCode()) {
            *pnCode = *nAbortCode;
            return S_OK;
        }
        if (hr != E_ABORT || (nLimit != INFINITE && GetTickCount() - nStart >= nLimit))
            return hr;
    }
}

// Empties the event queue up to the first abort, as a wait on Windows does.
std::optional<LONG> CFilterGraph::TakeAbortCode() const
{
    LONG nCode = 0;
    LONG_PTR nFirst = 0;
    LONG_PTR nSecond = 0;
    while (m_pEvent->GetEvent(&nCode, &nFirst, &nSecond, 0) == S_OK) {
        m_pEvent->FreeEventParams(nCode, nFirst, nSecond);
        if (nCode == EC_ERRORABORT || nCode == EC_ERRORABORTEX || nCode == EC_USERABORT)
            return nCode;
    }
    return std::nullopt;
}

// Wine answers from the clock, which says nothing of a graph that runs as fast as it can, and stands still without one.
STDMETHODIMP CFilterGraph::GetCurrentPosition(LONGLONG* pnCurrent)
{
    return ComCall([&] {
        const auto nPosition = GetPositionOfSinks();
        if (!nPosition)
            return m_pSeeking->GetCurrentPosition(pnCurrent);
        Deref(pnCurrent) = *nPosition;
        return S_OK;
    });
}

STDMETHODIMP CFilterGraph::GetPositions(LONGLONG* pnCurrent, LONGLONG* pnStop)
{
    const HRESULT hr = m_pSeeking->GetPositions(pnCurrent, pnStop);
    return SUCCEEDED(hr) && pnCurrent ? GetCurrentPosition(pnCurrent) : hr;
}

std::vector<CComPtr<IBaseFilter>> CFilterGraph::GetFilters() const
{
    return Drain<IBaseFilter>(CComPtr<IFilterGraph>(m_pBuilder).Read(&IFilterGraph::EnumFilters));
}

// That of the sink that is furthest behind; none if no sink can tell.
std::optional<LONGLONG> CFilterGraph::GetPositionOfSinks() const
{
    std::optional<LONGLONG> nEarliest;
    for (const auto& pFilter : GetFilters()) {
        const auto pSeeking = IsSink(pFilter) ? pFilter.TryAs<IMediaSeeking>() : nullptr;
        if (LONGLONG nPosition = 0; pSeeking && SUCCEEDED(pSeeking->GetCurrentPosition(&nPosition)))
            nEarliest = std::min(nPosition, nEarliest.value_or(nPosition));
    }
    return nEarliest;
}
