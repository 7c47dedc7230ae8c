/*
 * Gets a class factory by calling the DllGetClassObject that the named DLL exports.
 */
#include "standins/wine/WineClasses.h"

#include "platform/ComError.h"

CComPtr<IClassFactory> GetWinesClassObject(const wchar_t* pszModule, REFCLSID clsid)
{
    HMODULE hModule = GetModuleHandleW(pszModule);
    // Loaded only if the process does not have it yet. A DLL that cannot be loaded ends in the
    // same error as one without the entry point.
    if (!hModule)
        hModule = LoadLibraryW(pszModule);
    const FARPROC pEntry = hModule ? GetProcAddress(hModule, "DllGetClassObject") : nullptr;
    if (!pEntry)
        ThrowComError(CO_E_ERRORINDLL);
    const auto getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(reinterpret_cast<void*>(pEntry));
    CComPtr<IClassFactory> pFactory;
    ThrowIfFailed(getClassObject(clsid, IID_IClassFactory, pFactory.PutVoid()));
    return pFactory;
}
