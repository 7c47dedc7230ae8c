#include "platform/ComError.h"

#include "platform/ComPtr.h"
#include "platform/Handle.h"

#include <new>

void ThrowComError(HRESULT hr)
{
    throw _com_error(hr);
}

void ThrowComError(HRESULT hr, IUnknown* pObject, REFIID riid)
{
    CComPtr<IErrorInfo> pInfo;
    const auto pSupport = CComPtr<IUnknown>(pObject).TryAs<ISupportErrorInfo>();
    if (pSupport && pSupport->InterfaceSupportsErrorInfo(riid) == S_OK)
        GetErrorInfo(0, pInfo.Put());
    throw _com_error(hr, pInfo.Detach());
}

HRESULT ResultOfCaughtException() noexcept
{
    try {
        throw;
    } catch (const _com_error& error) {
        return error.Error();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT ReportComError(REFCLSID clsid, REFIID riid, const wchar_t* pszDescription, HRESULT hr) noexcept
{
    ComCall([&] {
        CComPtr<ICreateErrorInfo> pInfo;
        ThrowIfFailed(CreateErrorInfo(pInfo.Put()));
        pInfo->SetGUID(riid);
        pInfo->SetDescription(const_cast<wchar_t*>(pszDescription));
        if (wchar_t* pszProgID = nullptr; SUCCEEDED(ProgIDFromCLSID(clsid, &pszProgID)))
            pInfo->SetSource(CTaskMemory<wchar_t>(pszProgID).get());
        SetErrorInfo(0, pInfo.As<IErrorInfo>());
    });
    return hr;
}
