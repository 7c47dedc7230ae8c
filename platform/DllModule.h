// The module object of a DLL that describes its registration in scripts and holds one type library.
#pragma once

#include "platform/ComModule.h"
#include "platform/RegistryScript.h"

class CComDllModule {
public:
    struct SClass {
        CLSID clsid;
        CComClassFactory factory;
        int nScript;
    };

    CComDllModule(REFGUID appId, int nAppIdScript, std::vector<SClass> objectMap)
        : m_AppId(appId), m_nAppIdScript(nAppIdScript), m_ObjectMap(std::move(objectMap))
    {
    }

    HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** ppv) noexcept
    {
        return GetClassObjectFrom(m_ObjectMap, clsid, riid, ppv);
    }

    // Both stop at the first failure.
    HRESULT RegisterServer() const noexcept;
    HRESULT UnregisterServer() const noexcept;

private:
    CRegistryScript LoadScript(int nResource) const;

    GUID m_AppId;
    int m_nAppIdScript;
    std::vector<SClass> m_ObjectMap;
};
