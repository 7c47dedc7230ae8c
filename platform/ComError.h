// Failed HRESULTs as exceptions (_com_error), and back.
#pragma once

#include <windows.h>

#include <comdef.h>

#include <type_traits>

[[noreturn]] void ThrowComError(HRESULT hr);

// Takes the thread's error information along, but only if the object vouches for it on the interface that was called.
[[noreturn]] void ThrowComError(HRESULT hr, IUnknown* pObject, REFIID riid);

inline HRESULT ThrowIfFailed(HRESULT hr)
{
    if (FAILED(hr))
        ThrowComError(hr);
    return hr;
}

// The HRESULT for the exception that is being handled.
HRESULT ResultOfCaughtException() noexcept;

// What a body returns, which is an HRESULT, or S_OK if it returns nothing.
template <class Body>
HRESULT ResultOf(Body&& body)
{
    if constexpr (std::is_void_v<std::invoke_result_t<Body>>) {
        body();
        return S_OK;
    } else {
        return body();
    }
}

// Runs the body of a COM method that keeps no error record. The body returns an HRESULT, or nothing for S_OK.
template <class Body>
HRESULT ComCall(Body&& body) noexcept
{
    try {
        return ResultOf(body);
    } catch (...) {
        return ResultOfCaughtException();
    }
}

// What an argument of such a method points to; E_POINTER for null.
template <class T>
T& Deref(T* p)
{
    if (!p)
        ThrowComError(E_POINTER);
    return *p;
}

// Sets the thread's error information, with the ProgID of the class as its source. Returns hr.
HRESULT ReportComError(REFCLSID clsid, REFIID riid, const wchar_t* pszDescription, HRESULT hr) noexcept;
