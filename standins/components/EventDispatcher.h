// The stand-in for the event component's dispatcher. It calls its listeners on the thread that hands it an event and
// holds no lock meanwhile, so a listener may call anything, and may unregister itself or another.
#pragma once

#include "QEvent.h"
#include "platform/Dispatch.h"

#include <memory>
#include <vector>

class CEventDispatcher : public CComObjectRoot,
                         public IDispatchImpl<_QEventDispatcher, &IID__QEventDispatcher, &LIBID_QEventLib> {
public:
    STDMETHODIMP RegisterListener(IUnknown* listener, ULONG cookie) override;
    STDMETHODIMP UnregisterListener(ULONG cookie) override;
    STDMETHODIMP Reserved9() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved10() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved11() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved12() override { return E_NOTIMPL; }
    STDMETHODIMP DeliverEvent(VARIANT event) override;

protected:
    HRESULT InternalQueryInterface(REFIID riid, void** ppv)
    {
        return QueryAmong<_QEventDispatcher, IDispatch>(this, riid, ppv);
    }

private:
    struct SListener {
        ULONG nCookie;
        CComPtr<IDispatch> pSink;
        std::atomic<bool> bRegistered{true};
    };

    // Shared, so that copying the list under the lock calls no listener, not even its AddRef.
    using CListeners = std::vector<std::shared_ptr<SListener>>;

    CListeners GetListeners();

    CListeners m_Listeners;
};
