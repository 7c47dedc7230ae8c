// The class object of a COM class. It lives as long as its module, so references to it are not counted.
#pragma once

#include "platform/ComObject.h"

#include <functional>

class CComClassFactory final : public IClassFactory {
public:
    using Creator = std::function<HRESULT(IUnknown* pOuter, REFIID riid, void** ppv)>;

    explicit CComClassFactory(Creator create) : m_Create(std::move(create)) {}

    // The class object of T, whose constructor is given the arguments.
    template <class T, class... Args>
    static CComClassFactory For(Args... args)
    {
        return CComClassFactory([=](IUnknown* pOuter, REFIID riid, void** ppv) {
            return CComObject<T>::CreateInstance(pOuter, riid, ppv, args...);
        });
    }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        return ComCall([&] {
            Deref(ppv) = nullptr;
            return QueryAmong<IUnknown, IClassFactory>(this, riid, ppv);
        });
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    STDMETHODIMP CreateInstance(IUnknown* pOuter, REFIID riid, void** ppv) override
    {
        return ComCall([&] { return m_Create(pOuter, riid, ppv); });
    }

    STDMETHODIMP LockServer(BOOL bLock) override
    {
        bLock ? CModuleLock::Lock() : CModuleLock::Unlock();
        return S_OK;
    }

private:
    Creator m_Create;
};
