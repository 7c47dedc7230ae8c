// The base class of an object that sends events. Hosts connect their listeners to its connection point; the event
// component's dispatcher, whose list is kept in step with that point's, does the delivering.
#pragma once

#include "QEvent.h"
#include "foundation/KCOMUtilities.h"
#include "foundation/KFrame.h"
#include "platform/ConnectionPoint.h"

// T::kEventDispatcherName is this class's name in error records.
template <class T>
class CQEventDispatcher : public CConnectionPointContainer {
protected:
    explicit CQEventDispatcher(CComAutoCriticalSection& rootLock)
        : CConnectionPointContainer(__uuidof(_QEventListener), rootLock)
    {
    }

    // Holds no lock, so that a listener may call back.
    void DispatchEvent(const CComPtr<IDispatch>& pEvent)
    {
        GetSource().Guard(L"DispatchEvent", [&] {
            const _variant_t varEvent(static_cast<IUnknown*>(pEvent.Get()));
            const auto pDispatcher = GetEventDispatcher();
            pDispatcher.Check(pDispatcher->DeliverEvent(varEvent));
        });
    }

    HRESULT Advise(IUnknown* pSink, DWORD* pnCookie) noexcept override
    {
        HRESULT hr = CConnectionPointContainer::Advise(pSink, pnCookie);
        if (FAILED(hr))
            return hr;
        hr = TellDispatcher([&](_QEventDispatcher& target) { return target.RegisterListener(pSink, *pnCookie); });
        if (FAILED(hr))
            CConnectionPointContainer::Unadvise(*pnCookie);
        return hr;
    }

    HRESULT Unadvise(DWORD nCookie) noexcept override
    {
        const HRESULT hrPoint = CConnectionPointContainer::Unadvise(nCookie);
        const HRESULT hr =
            TellDispatcher([&](_QEventDispatcher& target) { return target.UnregisterListener(nCookie); });
        return FAILED(hrPoint) ? hrPoint : hr;
    }

private:
    static constexpr CKSource GetSource() { return {L"..\\QEvent\\QEventDispatcher", T::kEventDispatcherName}; }

    // Creates the dispatcher on first use. Empty if the object lacks the interface.
    CComPtr<_QEventDispatcher> GetEventDispatcher()
    {
        return GetSource().Guard(L"GetEventDispatcher", [&] {
            const std::scoped_lock lock(m_CreationLock);
            if (!m_pEventDispatcher) {
                const CComPtr<IUnknown> pObject =
                    CKCOMUtils::CreateObject(CLSID_QEventDispatcher, L"QEventLib::_QEventDispatcher", CLSCTX_ALL);
                m_pEventDispatcher = pObject.As<_QEventDispatcher>();
            }
            return m_pEventDispatcher;
        });
    }

    // S_OK, or the result of what failed: reaching the dispatcher or calling it.
    template <class Call>
    HRESULT TellDispatcher(Call&& call) noexcept
    {
        return ComCall([&] {
            try {
                ThrowIfFailed(call(Deref(GetEventDispatcher().Get())));
                return S_OK;
            } catch (const CKException& exception) {
                return exception.GetHResult();
            }
        });
    }

    CComAutoCriticalSection m_CreationLock;
    CComPtr<_QEventDispatcher> m_pEventDispatcher;
};
