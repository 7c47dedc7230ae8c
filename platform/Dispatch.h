// The bases of an automation class: its identity, its dual interface and its support for error information.
#pragma once

#include "platform/ComObject.h"

constexpr VARIANT_BOOL ToVariantBool(bool bValue)
{
    return bValue ? VARIANT_TRUE : VARIANT_FALSE;
}

// The class id, for the class object and as the source of the class's error information.
template <class T, const CLSID* pClsid>
class CComCoClass {
public:
    static const CLSID& GetObjectCLSID() noexcept { return *pClsid; }
};

// Vouches for the error information of one interface.
template <const IID* pIid>
class ISupportErrorInfoImpl : public ISupportErrorInfo {
public:
    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID riid) override { return riid == *pIid ? S_OK : S_FALSE; }
};

// An interface's description in a registered type library, loaded when it is first needed.
class CTypeInfoHolder {
public:
    CTypeInfoHolder(REFIID iid, REFGUID libid, WORD nMajor, WORD nMinor) noexcept
        : m_Iid(iid), m_Libid(libid), m_nMajor(nMajor), m_nMinor(nMinor)
    {
    }

    CComPtr<ITypeInfo> Get();

private:
    const IID& m_Iid;
    const GUID& m_Libid;
    WORD m_nMajor;
    WORD m_nMinor;
    CComAutoCriticalSection m_Lock;
    CComPtr<ITypeInfo> m_pTypeInfo;
};

// The IDispatch half of a dual interface.
template <class Interface, const IID* pIid, const GUID* pLibid, WORD nMajor = 1, WORD nMinor = 0>
class IDispatchImpl : public Interface {
public:
    STDMETHODIMP GetTypeInfoCount(UINT* pnCount) override
    {
        return ComCall([&] { Deref(pnCount) = 1; });
    }

    STDMETHODIMP GetTypeInfo(UINT nIndex, LCID, ITypeInfo** ppTypeInfo) override
    {
        return ComCall([&] {
            Deref(ppTypeInfo) = nullptr;
            if (nIndex != 0)
                ThrowComError(DISP_E_BADINDEX);
            *ppTypeInfo = m_TypeInfo.Get().Detach();
        });
    }

    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* ppszNames, UINT nNames, LCID, DISPID* pIds) override
    {
        return ComCall([&] { return m_TypeInfo.Get()->GetIDsOfNames(ppszNames, nNames, pIds); });
    }

    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD nFlags, DISPPARAMS* pArguments, VARIANT* pResult,
                        EXCEPINFO* pException, UINT* pnBadArgument) override
    {
        return ComCall([&] {
            return m_TypeInfo.Get()->Invoke(static_cast<Interface*>(this), id, nFlags, pArguments, pResult, pException,
                                            pnBadArgument);
        });
    }

private:
    // Not static: it would have to be released while the DLL unloads, when COM may not be called.
    CTypeInfoHolder m_TypeInfo{*pIid, *pLibid, nMajor, nMinor};
};
