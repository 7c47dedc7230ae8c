// A counted reference to a COM interface.
#pragma once

#include "platform/ComError.h"

#include <type_traits>
#include <utility>

template <class T>
class CComPtr {
public:
    CComPtr() noexcept = default;
    CComPtr(T* p) noexcept : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    CComPtr(const CComPtr& other) noexcept : CComPtr(other.m_p) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    CComPtr(const CComPtr<U>& other) noexcept : CComPtr(other.Get())
    {
    }
    CComPtr(CComPtr&& other) noexcept : m_p(other.Detach()) {}
    ~CComPtr() { Reset(); }

    CComPtr& operator=(CComPtr other) noexcept
    {
        std::swap(m_p, other.m_p);
        return *this;
    }

    // Takes over a reference that is already counted.
    static CComPtr Adopt(T* p) noexcept
    {
        CComPtr result;
        result.m_p = p;
        return result;
    }

    // A new in-process object of the class.
    static CComPtr Create(REFCLSID clsid)
    {
        CComPtr result;
        ThrowIfFailed(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, __uuidof(T), result.PutVoid()));
        return result;
    }

    T* Get() const noexcept { return m_p; }
    operator T*() const noexcept { return m_p; }

    // A call through an empty reference is the COM error E_POINTER, not a crash.
    T* operator->() const { return &Deref(m_p); }

    T* Detach() noexcept { return std::exchange(m_p, nullptr); }

    void Reset() noexcept
    {
        if (T* p = Detach())
            p->Release();
    }

    // The address for an out argument; what was held is released first.
    T** Put() noexcept
    {
        Reset();
        return &m_p;
    }
    void** PutVoid() noexcept { return reinterpret_cast<void**>(Put()); }

    // Another interface of the object: empty when there is no object or it lacks the interface.
    // Any other failure of the query is a COM error.
    template <class U>
    CComPtr<U> As() const
    {
        CComPtr<U> result;
        if (const HRESULT hr = Query(result); hr != E_NOINTERFACE)
            ThrowIfFailed(hr);
        return result;
    }

    // The same, but empty after every failure.
    template <class U>
    CComPtr<U> TryAs() const noexcept
    {
        CComPtr<U> result;
        Query(result);
        return result;
    }

    // Raises the failed result of a call on this interface, with the object's error information if it has any.
    HRESULT Check(HRESULT hr) const
    {
        if (FAILED(hr))
            ThrowComError(hr, m_p, __uuidof(T));
        return hr;
    }

    // The value of a method whose one argument is its result, in an owner: pItem.Read(&IItem::get_Name).
    template <class Interface, class Value>
    auto Read(HRESULT (STDMETHODCALLTYPE Interface::*method)(Value*)) const
    {
        const auto call = [&](Value* pValue) { Check((Deref(m_p).*method)(pValue)); };
        if constexpr (std::is_same_v<Value, BSTR>) {
            BSTR strValue = nullptr;
            call(&strValue);
            return _bstr_t(strValue, false);
        } else if constexpr (std::is_pointer_v<Value>) {
            CComPtr<std::remove_pointer_t<Value>> pValue;
            call(pValue.Put());
            return pValue;
        } else {
            std::conditional_t<std::is_same_v<Value, VARIANT>, _variant_t, Value> value{};
            call(&value);
            return value;
        }
    }

private:
    template <class U>
    HRESULT Query(CComPtr<U>& result) const noexcept
    {
        return m_p ? m_p->QueryInterface(__uuidof(U), result.PutVoid()) : E_NOINTERFACE;
    }

    T* m_p = nullptr;
};
