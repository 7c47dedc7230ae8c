// How functions fail. The catch rule, the COM boundary, the destructor guard and the optional step are written here
// once; a function names itself and hands over its body:
//
//     constexpr CKSource kSource{L".\\KVariant", L"CKVariant"};
//
//     return kSource.Guard(L"ToInt", [&](const CKFrame& frame) {
//         if (!IsNumeric(value))
//             throw frame.InvalidParameter();
//         ...
//     });
//
// A body takes the frame as its argument only if it has a use for it.
#pragma once

#include "foundation/KException.h"
#include "platform/ComError.h"

#include <cerrno>
#include <string>
#include <type_traits>

// The line of the caller, as the default value of an argument.
struct SKLine {
    constexpr SKLine(int nLine = __builtin_LINE()) noexcept : nValue(nLine) {}
    int nValue;
};

// One function, as error records and the log name it.
class CKFrame {
public:
    // An empty class name leaves the function's name unqualified.
    constexpr CKFrame(const wchar_t* pszFile, const wchar_t* pszClass, const wchar_t* pszFunction) noexcept
        : m_pszFile(pszFile), m_pszClass(pszClass), m_pszFunction(pszFunction)
    {
    }

    std::wstring GetName() const;

    // The level-4 entry trace. Some traces end in an overload number that the error records do not carry.
    void TraceEntry(const wchar_t* pszOverload = L"") const;

    // Records to throw.
    [[nodiscard]] CKException Error(const std::wstring& strText, int nCode, SKLine line = {}) const;
    [[nodiscard]] CKException InvalidParameter(SKLine line = {}) const;
    [[nodiscard]] CKException ResultError(HRESULT hr, SKLine line = {}) const;
    [[nodiscard]] CKException Win32Error(DWORD nError = GetLastError(), SKLine line = {}) const;
    [[nodiscard]] CKException ErrnoError(int nError = errno, SKLine line = {}) const;

    // Adds an entry of this function to a record.
    void AddTrace(CKException& exception, const std::wstring& strText, int nCode, SKLine line = {}) const;

    // The record of a failed Win32 call, followed by an entry that says what could not be done.
    [[nodiscard]] CKException Win32Failure(DWORD nError, const wchar_t* pszText, int nCode, SKLine line = {}) const;

    // Raises a failed result with the system's text for it.
    HRESULT Check(HRESULT hr, SKLine line = {}) const
    {
        if (FAILED(hr))
            throw ResultError(hr, line);
        return hr;
    }

    // Raises the thread's last error when a Win32 call did not succeed.
    void CheckWin32(bool bSucceeded, SKLine line = {}) const
    {
        if (!bSucceeded)
            throw Win32Error(GetLastError(), line);
    }

    // Raises "Invalid function parameter." unless the arguments are valid.
    void Require(bool bValid, SKLine line = {}) const
    {
        if (!bValid)
            throw InvalidParameter(line);
    }

    // One level of the catch rule: whatever leaves the body goes on as a CKException that names this function.
    template <class Body>
    auto Guard(Body&& body, SKLine line = {}) const
    {
        try {
            if constexpr (std::is_invocable_v<Body, const CKFrame&>)
                return body(*this);
            else
                return body();
        } catch (...) {
            RethrowTraced(line);
        }
    }

    // One level of the catch rule, after which annotate(CKException&) may add to the record or clean up.
    template <class Body, class Annotate>
    auto Annotated(Body&& body, Annotate&& annotate, SKLine line = {}) const
    {
        try {
            return Guard(body, line);
        } catch (CKException& exception) {
            annotate(exception);
            throw;
        }
    }

    // An optional step: its failure goes to handle(CKException&) and no further. Returns whether it succeeded.
    template <class Body, class Handle>
    bool TryOr(Body&& body, Handle&& handle, SKLine line = {}) const
    {
        try {
            Guard(body, line);
            return true;
        } catch (CKException& exception) {
            handle(exception);
            return false;
        }
    }

    // An optional step whose failure is dropped without a word.
    template <class Body>
    bool Try(Body&& body, SKLine line = {}) const
    {
        const auto drop = [](const CKException&) {};
        return TryOr(body, drop, line);
    }

    // An optional step whose failure is logged at level 4, with what happens instead as its parameter "Info".
    template <class Body>
    bool TryLogged(Body&& body, const wchar_t* pszInfo = nullptr, SKLine line = {}) const
    {
        const auto log = [&](CKException& exception) { LogDropped(exception, pszInfo); };
        return TryOr(body, log, line);
    }

    // The body of a destructor: a failure becomes two warning lines.
    template <class Body>
    void Shield(Body&& body, SKLine line = {}) const noexcept
    {
        const auto warn = [&](const CKException& exception) { LogWarning(exception, line); };
        ComCall([&] { TryOr(body, warn, line); });
    }

    // The body of a COM method: a failure becomes E_KLIB_EXCEPTION, with the record's XML as the error description.
    // The body returns an HRESULT, or nothing for S_OK.
    template <class Body>
    HRESULT ComMethod(REFCLSID clsid, REFIID riid, Body&& body, SKLine line = {}) const noexcept
    {
        try {
            return ResultOf([&] { return Guard(body, line); });
        } catch (...) {
            return ReportCaught(clsid, riid);
        }
    }

private:
    [[noreturn]] void RethrowTraced(SKLine line) const;
    static void LogDropped(CKException& exception, const wchar_t* pszInfo);
    void LogWarning(const CKException& exception, SKLine line) const;
    static HRESULT ReportCaught(REFCLSID clsid, REFIID riid) noexcept;

    const wchar_t* m_pszFile;
    const wchar_t* m_pszClass;
    const wchar_t* m_pszFunction;
};

// A class and its source file, as error records name them.
struct CKSource {
    const wchar_t* pszFile;
    const wchar_t* pszClass;

    constexpr CKFrame Frame(const wchar_t* pszFunction) const noexcept { return {pszFile, pszClass, pszFunction}; }

    // A function's body under the catch rule.
    template <class Body>
    auto Guard(const wchar_t* pszFunction, Body&& body, SKLine line = {}) const
    {
        return Frame(pszFunction).Guard(body, line);
    }

    // The same, after the entry trace.
    template <class Body>
    auto Traced(const wchar_t* pszFunction, Body&& body, SKLine line = {}) const
    {
        Frame(pszFunction).TraceEntry();
        return Guard(pszFunction, body, line);
    }
};

// Thrown in place of the access violation that a null pointer would cause; the catch rule makes it a 1001 record.
struct SKNullPointer {};

// What a caller's out pointer points to.
template <class T>
T& Out(T* p)
{
    if (!p)
        throw SKNullPointer{};
    return *p;
}
