// The stand-in for the item component's media item.
#pragma once

#include "QItems.h"
#include "platform/Dispatch.h"

// An automation object that holds plain values only, so that it can pass between apartments as it is.
template <class Interface, const IID* pIid>
class CItemObject : public CComObjectRoot, public IDispatchImpl<Interface, pIid, &LIBID_VUdovoZed> {
protected:
    HRESULT FinalConstruct() { return CoCreateFreeThreadedMarshaler(GetControllingUnknown(), m_pMarshaler.Put()); }
    void FinalRelease() { m_pMarshaler.Reset(); }

    HRESULT InternalQueryInterface(REFIID riid, void** ppv)
    {
        if (riid == IID_IMarshal && m_pMarshaler)
            return m_pMarshaler->QueryInterface(riid, ppv);
        return QueryAmong<Interface, IDispatch>(this, riid, ppv);
    }

    template <class Body>
    HRESULT Method(Body&& body)
    {
        const std::scoped_lock lock(GetRootLock());
        return ComCall(body);
    }

private:
    CComPtr<IUnknown> m_pMarshaler;
};

class CItem : public CItemObject<IQItem, &IID_IQItem> {
public:
    CItem();

    STDMETHODIMP Reserved7() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved8() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved9() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved10() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved11() override { return E_NOTIMPL; }
    STDMETHODIMP GetItemClass(BSTR* pItemClass) override;
    STDMETHODIMP SetItemClass(BSTR itemClass) override;
    STDMETHODIMP GetProperties(IQItemProperties** ppProperties) override;

private:
    _bstr_t m_strClass;
    CComPtr<IQItemProperties> m_pProperties;
};
