// The base of every stand-in filter: state changes, pins and the link to the graph. A filter supplies hooks.
// The state lock guards state and connections; the streaming lock guards the work on samples. Stop takes both, in
// that order, so code that holds the streaming lock never asks for the state lock.
#pragma once

#include "platform/ComObject.h"
#include "standins/filter/Pin.h"

#include <memory>

class CFilter : public CComObjectRoot, public IBaseFilter {
public:
    explicit CFilter(REFCLSID clsid) : m_Clsid(clsid) {}

    HRESULT InternalQueryInterface(REFIID riid, void** ppv)
    {
        return QueryAmong<IBaseFilter, IMediaFilter, IPersist>(this, riid, ppv);
    }

    STDMETHODIMP GetClassID(CLSID* pClsid) override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME nStart) override;
    STDMETHODIMP GetState(DWORD nTimeout, FILTER_STATE* pState) override;
    STDMETHODIMP SetSyncSource(IReferenceClock* pClock) override;
    STDMETHODIMP GetSyncSource(IReferenceClock** ppClock) override;
    STDMETHODIMP EnumPins(IEnumPins** ppEnum) override;
    STDMETHODIMP FindPin(LPCWSTR pszId, IPin** ppPin) override;
    STDMETHODIMP QueryFilterInfo(FILTER_INFO* pInfo) override;
    STDMETHODIMP JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pszName) override;
    STDMETHODIMP QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }

    REFCLSID GetClassId() const noexcept { return m_Clsid; }
    bool IsStopped() const noexcept { return m_State == State_Stopped; }
    bool IsRunning() const noexcept { return m_State == State_Running; }

    // Runs the body of a COM method under the state lock.
    template <class Body>
    HRESULT Locked(Body&& body) noexcept
    {
        const std::scoped_lock lock(GetRootLock());
        return ComCall(body);
    }

    // Runs the work on a sample under the streaming lock. After a failure nothing more passes, least of all the end
    // of the stream, which would turn the failure into a success.
    template <class Body>
    HRESULT Streaming(Body&& body) noexcept
    {
        const std::scoped_lock lock(m_StreamingLock);
        if (IsStopped())
            return VFW_E_WRONG_STATE;
        if (const HRESULT hrEarlier = m_hrFailure; FAILED(hrEarlier))
            return hrEarlier;
        const HRESULT hr = ComCall(body);
        if (FAILED(hr))
            Fail(hr);
        return hr;
    }

    // Ends the stream with EC_ERRORABORT, unless the result only says that the graph is being stopped.
    void Fail(HRESULT hr) noexcept;

    // The largest that the filters upstream report, unless a filter knows better.
    virtual REFERENCE_TIME GetStreamDuration() { return AskUpstream(&IMediaSeeking::GetDuration); }
    virtual REFERENCE_TIME GetStreamPosition() { return AskUpstream(&IMediaSeeking::GetCurrentPosition); }

protected:
    // All run under the state lock. OnStop also follows an OnStart that failed, and holds the streaming lock too.
    virtual void OnStart() {}
    virtual void OnRun() {}
    virtual void OnPause() noexcept {}
    virtual void OnStop() noexcept {}

    void FinalRelease() { Stop(); }

    template <class Pin, class... Args>
    Pin& AddPin(Args&&... args)
    {
        auto pPin = std::make_unique<Pin>(std::forward<Args>(args)...);
        Pin& pin = *pPin;
        m_OwnedPins.push_back(std::move(pPin));
        m_Pins.push_back(&pin);
        return pin;
    }

    // The pin is no longer listed. It stays alive, since others may still refer to it.
    void RetirePin(CPin& pin) noexcept { std::erase(m_Pins, &pin); }

    void NotifyGraph(long nEvent, LONG_PTR nParam1, LONG_PTR nParam2) noexcept;

private:
    void Start();
    REFERENCE_TIME AskUpstream(HRESULT (STDMETHODCALLTYPE IMediaSeeking::*question)(LONGLONG*));

    const CLSID m_Clsid;
    std::wstring m_strName;
    // The graph holds its filters, so neither pointer is counted.
    IFilterGraph* m_pGraph = nullptr;
    std::atomic<IMediaEventSink*> m_pEventSink = nullptr;
    CComPtr<IReferenceClock> m_pClock;
    std::vector<std::unique_ptr<CPin>> m_OwnedPins;
    std::vector<CPin*> m_Pins;
    std::atomic<FILTER_STATE> m_State = State_Stopped;
    std::atomic<HRESULT> m_hrFailure = S_OK;
    CComAutoCriticalSection m_StreamingLock;
};

// Writes a copy of the text, from the task allocator, to an out argument.
void HandOutString(const std::wstring& strText, LPWSTR* ppszOut);

// What GetCurFile of a file source or a file sink does.
HRESULT HandOutFileName(const std::wstring& strPath, LPOLESTR* ppszPath, AM_MEDIA_TYPE* pType);
