// What a DLL's exports are made of: its class objects, and the registration of its classes and type libraries.
#pragma once

#include "platform/ClassFactory.h"

#include <string>

// DllGetClassObject, over rows that have the members clsid and factory.
template <class Map>
HRESULT GetClassObjectFrom(Map& objectMap, REFCLSID clsid, REFIID riid, void** ppv) noexcept
{
    return ComCall([&] {
        Deref(ppv) = nullptr;
        for (auto& entry : objectMap) {
            if (entry.clsid == clsid)
                return entry.factory.QueryInterface(riid, ppv);
        }
        return CLASS_E_CLASSNOTAVAILABLE;
    });
}

// DllCanUnloadNow.
inline HRESULT CanUnloadModule() noexcept
{
    return CModuleLock::IsHeld() ? S_FALSE : S_OK;
}

// The DLL or program that this code is linked into.
HMODULE GetThisModule() noexcept;
std::wstring GetThisModulePath();

// The type library that this module holds as the resource of that number.
void RegisterEmbeddedTypeLibrary(int nResource = 1);
void UnregisterEmbeddedTypeLibrary(int nResource = 1);

// Registration for a module that stands in for classes of others.
enum class EIfRegistered {
    Yield,   // leave the class to the other server
    Replace, // take it over, and hand it back when unregistering
};

// Makes this module the server of a class, for both threading models. Returns whether it did.
bool RegisterStandIn(REFCLSID clsid, const std::wstring& strName, EIfRegistered eIfRegistered = EIfRegistered::Yield);

// Undoes that, unless the class is another server's. Returns whether it did.
bool UnregisterStandIn(REFCLSID clsid);
