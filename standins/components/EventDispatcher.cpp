#include "standins/components/EventDispatcher.h"

#include "standins/Fault.h"

#include <algorithm>

STDMETHODIMP CEventDispatcher::RegisterListener(IUnknown* listener, ULONG cookie)
{
    return ComCall([&] {
        if (IsFaultAsked(CLSID_QEventDispatcher, EFaultStage::Connect))
            ThrowComError(E_FAIL);
        const CComPtr<IUnknown> pListener(&Deref(listener));
        CComPtr<IDispatch> pSink = pListener.TryAs<_QEventListener>();
        // A script's object has no other interface.
        if (!pSink)
            ThrowIfFailed(pListener->QueryInterface(IID_IDispatch, pSink.PutVoid()));
        const auto pEntry = std::make_shared<SListener>();
        pEntry->nCookie = cookie;
        pEntry->pSink = pSink;

        const std::scoped_lock lock(GetRootLock());
        m_Listeners.push_back(pEntry);
    });
}

STDMETHODIMP CEventDispatcher::UnregisterListener(ULONG cookie)
{
    std::shared_ptr<SListener> pEntry; // released after the lock
    const std::scoped_lock lock(GetRootLock());
    const auto it = std::ranges::find(m_Listeners, cookie, &SListener::nCookie);
    if (it == m_Listeners.end())
        return S_FALSE;
    pEntry = *it;
    pEntry->bRegistered = false;
    m_Listeners.erase(it);
    return S_OK;
}

STDMETHODIMP CEventDispatcher::DeliverEvent(VARIANT event)
{
    return ComCall([&] {
        if (IsFaultAsked(CLSID_QEventDispatcher, EFaultStage::Stream))
            ThrowComError(E_FAIL);
        _variant_t item;
        ThrowIfFailed(VariantChangeType(&item, &event, 0, VT_DISPATCH));
        for (const auto& pEntry : GetListeners()) {
            if (!pEntry->bRegistered)
                continue;
            // A listener's failure is its own affair, and so is what it does to its argument.
            ComCall([&] {
                _variant_t argument = item;
                DISPPARAMS arguments{&argument, nullptr, 1, 0};
                pEntry->pSink->Invoke(DISPID_QEVENT_ONEVENT, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &arguments,
                                      nullptr, nullptr, nullptr);
            });
        }
    });
}

CEventDispatcher::CListeners CEventDispatcher::GetListeners()
{
    const std::scoped_lock lock(GetRootLock());
    return m_Listeners;
}
