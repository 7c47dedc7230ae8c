// Wine's filter graph manager with two things made good: WaitForCompletion reports an abort, and the position is the
// one that the sinks have reached. Wine's object is aggregated, so filters and hosts see one graph. Its connections and
// its waits fail when a test host asks for that (standins/Fault.h).
#pragma once

#include "platform/ComObject.h"
#include "platform/DirectShow.h"

#include <optional>

// The four methods declared first change what Wine does; the others pass straight through one of
// three borrowed pointers. Those are set in FinalConstruct, so nothing here may be called before
// it has succeeded.
class CFilterGraph : public CComObjectRoot, public IGraphBuilder, public IMediaEventEx, public IMediaSeeking {
public:
    // An asked-for fault returns VFW_E_CANNOT_CONNECT before Wine sees the pins.
    STDMETHODIMP Connect(IPin* pOut, IPin* pIn) override;
    // Waits in slices of at most 20 ms and looks for an abort after each, which it reports as S_OK
    // with the abort's code. A timeout of 50 ms may overrun by part of a slice, and INFINITE never
    // runs out. The search takes events off the queue, so a caller cannot count on reading them
    // with GetEvent afterwards.
    STDMETHODIMP WaitForCompletion(LONG nTimeout, LONG* pnCode) override;
    // With sinks at 3 and 4 seconds the answer is 3. If no sink can tell, Wine's own answer is
    // returned.
    STDMETHODIMP GetCurrentPosition(LONGLONG* pnCurrent) override;
    // Only the current position is replaced; the stop position stays Wine's. If Wine's call fails
    // or pnCurrent is null, its result is returned as it is.
    STDMETHODIMP GetPositions(LONGLONG* pnCurrent, LONGLONG* pnStop) override;

    // The rest of the three interfaces is Wine's.
    // clang-format off
    STDMETHODIMP AddFilter(IBaseFilter* p, LPCWSTR pszName) override { return m_pBuilder->AddFilter(p, pszName); }
    STDMETHODIMP RemoveFilter(IBaseFilter* p) override { return m_pBuilder->RemoveFilter(p); }
    STDMETHODIMP EnumFilters(IEnumFilters** pp) override { return m_pBuilder->EnumFilters(pp); }
    STDMETHODIMP FindFilterByName(LPCWSTR pszName, IBaseFilter** pp) override
        { return m_pBuilder->FindFilterByName(pszName, pp); }
    STDMETHODIMP ConnectDirect(IPin* pOut, IPin* pIn, const AM_MEDIA_TYPE* pType) override
        { return m_pBuilder->ConnectDirect(pOut, pIn, pType); }
    STDMETHODIMP Reconnect(IPin* p) override { return m_pBuilder->Reconnect(p); }
    STDMETHODIMP Disconnect(IPin* p) override { return m_pBuilder->Disconnect(p); }
    STDMETHODIMP SetDefaultSyncSource() override { return m_pBuilder->SetDefaultSyncSource(); }
    STDMETHODIMP Render(IPin* p) override { return m_pBuilder->Render(p); }
    STDMETHODIMP RenderFile(LPCWSTR pszFile, LPCWSTR pszList) override
        { return m_pBuilder->RenderFile(pszFile, pszList); }
    STDMETHODIMP AddSourceFilter(LPCWSTR pszFile, LPCWSTR pszName, IBaseFilter** pp) override
        { return m_pBuilder->AddSourceFilter(pszFile, pszName, pp); }
    STDMETHODIMP SetLogFile(DWORD_PTR h) override { return m_pBuilder->SetLogFile(h); }
    STDMETHODIMP Abort() override { return m_pBuilder->Abort(); }
    STDMETHODIMP ShouldOperationContinue() override { return m_pBuilder->ShouldOperationContinue(); }

    // These four come with IMediaEvent, which derives from IDispatch. A query for IDispatch itself
    // is answered by Wine's object, as InternalQueryInterface does not list it.
    STDMETHODIMP GetTypeInfoCount(UINT* pn) override { return m_pEvent->GetTypeInfoCount(pn); }
    STDMETHODIMP GetTypeInfo(UINT n, LCID id, ITypeInfo** pp) override { return m_pEvent->GetTypeInfo(n, id, pp); }
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* pNames, UINT n, LCID id, DISPID* pIds) override
        { return m_pEvent->GetIDsOfNames(riid, pNames, n, id, pIds); }
    STDMETHODIMP Invoke(DISPID member, REFIID riid, LCID id, WORD nFlags, DISPPARAMS* pArguments, VARIANT* pResult,
                        EXCEPINFO* pException, UINT* pnBad) override
        { return m_pEvent->Invoke(member, riid, id, nFlags, pArguments, pResult, pException, pnBad); }
    STDMETHODIMP GetEventHandle(OAEVENT* ph) override { return m_pEvent->GetEventHandle(ph); }
    // Reads the same queue that WaitForCompletion empties. Parameters of an event taken here must
    // be given back through FreeEventParams.
    STDMETHODIMP GetEvent(LONG* pnCode, LONG_PTR* p1, LONG_PTR* p2, LONG nTimeout) override
        { return m_pEvent->GetEvent(pnCode, p1, p2, nTimeout); }
    STDMETHODIMP CancelDefaultHandling(LONG nCode) override { return m_pEvent->CancelDefaultHandling(nCode); }
    STDMETHODIMP RestoreDefaultHandling(LONG nCode) override { return m_pEvent->RestoreDefaultHandling(nCode); }
    STDMETHODIMP FreeEventParams(LONG nCode, LONG_PTR n1, LONG_PTR n2) override
        { return m_pEvent->FreeEventParams(nCode, n1, n2); }
    STDMETHODIMP SetNotifyWindow(OAHWND h, LONG nMessage, LONG_PTR nData) override
        { return m_pEvent->SetNotifyWindow(h, nMessage, nData); }
    STDMETHODIMP SetNotifyFlags(LONG n) override { return m_pEvent->SetNotifyFlags(n); }
    STDMETHODIMP GetNotifyFlags(LONG* pn) override { return m_pEvent->GetNotifyFlags(pn); }

    STDMETHODIMP GetCapabilities(DWORD* pn) override { return m_pSeeking->GetCapabilities(pn); }
    STDMETHODIMP CheckCapabilities(DWORD* pn) override { return m_pSeeking->CheckCapabilities(pn); }
    STDMETHODIMP IsFormatSupported(const GUID* p) override { return m_pSeeking->IsFormatSupported(p); }
    STDMETHODIMP QueryPreferredFormat(GUID* p) override { return m_pSeeking->QueryPreferredFormat(p); }
    STDMETHODIMP GetTimeFormat(GUID* p) override { return m_pSeeking->GetTimeFormat(p); }
    STDMETHODIMP IsUsingTimeFormat(const GUID* p) override { return m_pSeeking->IsUsingTimeFormat(p); }
    STDMETHODIMP SetTimeFormat(const GUID* p) override { return m_pSeeking->SetTimeFormat(p); }
    STDMETHODIMP GetDuration(LONGLONG* pn) override { return m_pSeeking->GetDuration(pn); }
    STDMETHODIMP GetStopPosition(LONGLONG* pn) override { return m_pSeeking->GetStopPosition(pn); }
    STDMETHODIMP ConvertTimeFormat(LONGLONG* pnTo, const GUID* pTo, LONGLONG nFrom, const GUID* pFrom) override
        { return m_pSeeking->ConvertTimeFormat(pnTo, pTo, nFrom, pFrom); }
    STDMETHODIMP SetPositions(LONGLONG* pnCurrent, DWORD nCurrentFlags, LONGLONG* pnStop, DWORD nStopFlags) override
        { return m_pSeeking->SetPositions(pnCurrent, nCurrentFlags, pnStop, nStopFlags); }
    STDMETHODIMP GetAvailable(LONGLONG* pnFirst, LONGLONG* pnLast) override
        { return m_pSeeking->GetAvailable(pnFirst, pnLast); }
    STDMETHODIMP SetRate(double f) override { return m_pSeeking->SetRate(f); }
    STDMETHODIMP GetRate(double* pf) override { return m_pSeeking->GetRate(pf); }
    STDMETHODIMP GetPreroll(LONGLONG* pn) override { return m_pSeeking->GetPreroll(pn); }
    // clang-format on

protected:
    // Creates Wine's graph with this object as its controlling unknown. COM allows only IUnknown
    // to be asked for when aggregating, so the three working interfaces are fetched in a second
    // step.
    HRESULT FinalConstruct();
    // The order matters: the filters are stopped first, then Wine's object is released while
    // m_pInner still points to it, and only then is the member cleared without a second release.
    void FinalRelease();
    // Looks among this class's own interfaces first. The other way round, callers would get Wine's
    // unchanged wait and positions.
    HRESULT InternalQueryInterface(REFIID riid, void** ppv);

private:
    // The counted reference ends with the statement, which leaves a bare pointer that is valid as
    // long as m_pInner keeps Wine's object alive. Holding the count instead would make this object
    // keep itself alive.
    template <class Interface>
    Interface* Borrow() const;
    // Asks with a timeout of 0, so it never blocks, and frees each event's parameters before
    // judging its code.
    std::optional<LONG> TakeAbortCode() const;
    std::vector<CComPtr<IBaseFilter>> GetFilters() const;
    std::optional<LONGLONG> GetPositionOfSinks() const;

    // The inner object's own IUnknown, which does not delegate to this one, and the only counted
    // reference that is kept to it.
    CComPtr<IUnknown> m_pInner;
    // Not counted: a reference to an interface of the aggregated object is one to this object.
    IGraphBuilder* m_pBuilder = nullptr;
    IMediaEventEx* m_pEvent = nullptr;
    IMediaSeeking* m_pSeeking = nullptr;
};
