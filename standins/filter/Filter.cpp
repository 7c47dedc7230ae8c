#include "standins/filter/Filter.h"

#include "platform/Enumerator.h"
#include "platform/WideString.h"

STDMETHODIMP CFilter::GetClassID(CLSID* pClsid)
{
    return ComCall([&] { Deref(pClsid) = m_Clsid; });
}

STDMETHODIMP CFilter::Stop()
{
    return Locked([&] {
        if (m_State.exchange(State_Stopped) == State_Stopped)
            return;
        // This frees a thread that waits at a full queue while it holds the streaming lock.
        for (CPin* pPin : m_Pins)
            pPin->Deactivate();
        const std::scoped_lock lock(m_StreamingLock);
        OnStop();
    });
}

STDMETHODIMP CFilter::Pause()
{
    return Locked([&] {
        if (IsStopped())
            Start();
        else if (m_State.exchange(State_Paused) == State_Running)
            OnPause();
    });
}

STDMETHODIMP CFilter::Run(REFERENCE_TIME)
{
    return Locked([&] {
        if (IsStopped())
            Start();
        if (m_State.exchange(State_Running) != State_Running)
            OnRun();
    });
}

void CFilter::Start()
{
    const HRESULT hr = ComCall([&] {
        const std::scoped_lock lock(m_StreamingLock);
        m_hrFailure = S_OK;
        m_State = State_Paused;
        for (CPin* pPin : m_Pins)
            pPin->Activate();
        OnStart();
    });
    if (FAILED(hr)) {
        Stop();
        ThrowComError(hr);
    }
}

STDMETHODIMP CFilter::GetState(DWORD, FILTER_STATE* pState)
{
    return ComCall([&] { Deref(pState) = m_State; });
}

STDMETHODIMP CFilter::SetSyncSource(IReferenceClock* pClock)
{
    return Locked([&] { m_pClock = pClock; });
}

STDMETHODIMP CFilter::GetSyncSource(IReferenceClock** ppClock)
{
    return Locked([&] {
        IReferenceClock*& pClock = Deref(ppClock);
        pClock = CComPtr(m_pClock).Detach();
    });
}

STDMETHODIMP CFilter::EnumPins(IEnumPins** ppEnum)
{
    return Locked([&] { CEnumerator<IEnumPins, CComPtr<IPin>>::Make({m_Pins.begin(), m_Pins.end()}, ppEnum); });
}

STDMETHODIMP CFilter::FindPin(LPCWSTR pszId, IPin** ppPin)
{
    return Locked([&] {
        Deref(ppPin) = nullptr;
        const auto found = std::ranges::find(m_Pins, ToString(pszId), &CPin::GetId);
        if (found == m_Pins.end())
            return VFW_E_NOT_FOUND;
        *ppPin = HandOut(CComPtr<IPin>(*found));
        return S_OK;
    });
}

STDMETHODIMP CFilter::QueryFilterInfo(FILTER_INFO* pInfo)
{
    return Locked([&] {
        lstrcpynW(Deref(pInfo).achName, m_strName.c_str(), MAX_FILTER_NAME);
        pInfo->pGraph = CComPtr(m_pGraph).Detach();
    });
}

STDMETHODIMP CFilter::JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pszName)
{
    return Locked([&] {
        m_strName = ToString(pszName);
        m_pGraph = pGraph;
        m_pEventSink = CComPtr(pGraph).TryAs<IMediaEventSink>().Get();
    });
}

void CFilter::Fail(HRESULT hr) noexcept
{
    const bool bStopping = IsStopped() || hr == VFW_E_WRONG_STATE;
    if (!bStopping && SUCCEEDED(m_hrFailure.exchange(hr)))
        NotifyGraph(EC_ERRORABORT, hr, 0);
}

void CFilter::NotifyGraph(long nEvent, LONG_PTR nParam1, LONG_PTR nParam2) noexcept
{
    if (IMediaEventSink* pSink = m_pEventSink)
        pSink->Notify(nEvent, nParam1, nParam2);
}

REFERENCE_TIME CFilter::AskUpstream(HRESULT (STDMETHODCALLTYPE IMediaSeeking::*question)(LONGLONG*))
{
    std::vector<CComPtr<IMediaSeeking>> peers;
    ThrowIfFailed(Locked([&] {
        for (const CPin* pPin : m_Pins) {
            if (pPin->GetDirection() == PINDIR_INPUT)
                peers.push_back(pPin->GetPeer().TryAs<IMediaSeeking>());
        }
    }));

    REFERENCE_TIME nLargest = 0;
    for (IMediaSeeking* pPeer : peers) {
        if (LONGLONG nAnswer = 0; pPeer && SUCCEEDED((pPeer->*question)(&nAnswer)))
            nLargest = std::max(nLargest, nAnswer);
    }
    return nLargest;
}

void HandOutString(const std::wstring& strText, LPWSTR* ppszOut)
{
    LPWSTR& pszOut = Deref(ppszOut);
    pszOut = static_cast<LPWSTR>(CoTaskMemAlloc((strText.size() + 1) * sizeof(wchar_t)));
    if (!pszOut)
        ThrowComError(E_OUTOFMEMORY);
    std::copy_n(strText.c_str(), strText.size() + 1, pszOut);
}

HRESULT HandOutFileName(const std::wstring& strPath, LPOLESTR* ppszPath, AM_MEDIA_TYPE* pType)
{
    Deref(ppszPath) = nullptr;
    if (pType)
        *pType = CMediaType(MEDIATYPE_Stream, GUID_NULL).Detach();
    if (strPath.empty())
        return E_FAIL;
    HandOutString(strPath, ppszPath);
    return S_OK;
}
