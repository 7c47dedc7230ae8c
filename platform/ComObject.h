// The plumbing of a COM object. A class derives from CComObjectRoot and its interfaces and lists them in
// InternalQueryInterface; CComObject adds IUnknown, aggregation and the module's lock.
#pragma once

#include "platform/ComPtr.h"
#include "platform/CriticalSection.h"

#include <atomic>

// Keeps the module loaded: DllCanUnloadNow answers from the count of these.
class CModuleLock {
public:
    CModuleLock() noexcept { Lock(); }
    CModuleLock(const CModuleLock&) = delete;
    CModuleLock& operator=(const CModuleLock&) = delete;
    ~CModuleLock() { Unlock(); }

    static void Lock() noexcept { ++s_nCount; }
    static void Unlock() noexcept { --s_nCount; }
    static bool IsHeld() noexcept { return s_nCount != 0; }

private:
    static inline std::atomic<long> s_nCount{0};
};

class CComObjectRoot {
public:
    // The outer object's unknown when this one is aggregated, else its own. Not counted; valid from FinalConstruct on.
    IUnknown* GetControllingUnknown() const noexcept { return m_pControllingUnknown; }

    CComAutoCriticalSection& GetRootLock() noexcept { return m_RootLock; }

protected:
    // Hooks that a class hides with its own. Both run on a whole object, which may be queried and counted.
    HRESULT FinalConstruct() { return S_OK; } // NOLINT(readability-convert-member-functions-to-static)
    void FinalRelease() {}

    IUnknown* m_pControllingUnknown = nullptr;

private:
    CComAutoCriticalSection m_RootLock;
};

// Answers a query with the first of the listed interfaces that it names.
template <class... Interfaces, class Object>
HRESULT QueryAmong(Object* pObject, REFIID riid, void** ppv)
{
    const auto offer = [&](auto* pInterface, REFIID iid) {
        if (riid != iid)
            return false;
        pInterface->AddRef();
        *ppv = pInterface;
        return true;
    };
    return (offer(static_cast<Interfaces*>(pObject), __uuidof(Interfaces)) || ...) ? S_OK : E_NOINTERFACE;
}

template <class T>
class CComObject final : private CModuleLock, public T {
public:
    // A new object that stands alone.
    template <class... Args>
    static CComPtr<CComObject> Create(Args&&... args)
    {
        return CComPtr<CComObject>::Adopt(Construct(nullptr, std::forward<Args>(args)...));
    }

    // What IClassFactory::CreateInstance does.
    template <class... Args>
    static HRESULT CreateInstance(IUnknown* pOuter, REFIID riid, void** ppv, Args&&... args) noexcept
    {
        return ComCall([&] {
            Deref(ppv) = nullptr;
            if (pOuter && riid != IID_IUnknown)
                return CLASS_E_NOAGGREGATION;
            const auto pInner = CComPtr<IUnknown>::Adopt(&Construct(pOuter, std::forward<Args>(args)...)->m_Inner);
            return pInner->QueryInterface(riid, ppv);
        });
    }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        return this->m_pControllingUnknown->QueryInterface(riid, ppv);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return this->m_pControllingUnknown->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return this->m_pControllingUnknown->Release(); }

private:
    // The unknown that does not delegate: it holds the count and is the identity of an object that stands alone.
    class CInner final : public IUnknown {
    public:
        explicit CInner(CComObject& owner) : m_Owner(owner) {}

        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
        {
            return ComCall([&] {
                Deref(ppv) = nullptr;
                return riid == IID_IUnknown ? QueryAmong<IUnknown>(this, riid, ppv)
                                            : m_Owner.InternalQueryInterface(riid, ppv);
            });
        }

        STDMETHODIMP_(ULONG) AddRef() override { return ++m_nReferences; }

        STDMETHODIMP_(ULONG) Release() override
        {
            const ULONG nLeft = --m_nReferences;
            if (nLeft == 0) {
                m_nReferences = 1; // FinalRelease may count the object up and down again
                m_Owner.FinalRelease();
                delete &m_Owner;
            }
            return nLeft;
        }

    private:
        CComObject& m_Owner;
        std::atomic<ULONG> m_nReferences{1};
    };

    template <class... Args>
    explicit CComObject(IUnknown* pOuter, Args&&... args) : T(std::forward<Args>(args)...)
    {
        this->m_pControllingUnknown = pOuter ? pOuter : &m_Inner;
    }
    ~CComObject() = default;

    // Returns the object with one reference on its inner unknown.
    template <class... Args>
    static CComObject* Construct(IUnknown* pOuter, Args&&... args)
    {
        auto* pObject = new CComObject(pOuter, std::forward<Args>(args)...);
        auto pInner = CComPtr<IUnknown>::Adopt(&pObject->m_Inner);
        ThrowIfFailed(pObject->FinalConstruct());
        pInner.Detach();
        return pObject;
    }

    CInner m_Inner{*this};
};
