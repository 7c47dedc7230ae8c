// QWine.dll: the classes of Windows that Wine lacks or gets wrong. It registers itself under Wine only.
#include "platform/ComModule.h"
#include "standins/wine/FilterGraph.h"

namespace {

struct SStandIn {
    CLSID clsid;
    const wchar_t* pszName;
    CComClassFactory factory;
};

SStandIn g_StandIns[] = {
    {CLSID_FilterGraph, L"Filter Graph", CComClassFactory::For<CFilterGraph>()},
};

bool IsWine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

} // namespace

STDAPI DllCanUnloadNow()
{
    return CanUnloadModule();
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv)
{
    return GetClassObjectFrom(g_StandIns, rclsid, riid, ppv);
}

STDAPI DllRegisterServer()
{
    if (!IsWine())
        return HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
    return ComCall([] {
        for (const SStandIn& standIn : g_StandIns)
            RegisterStandIn(standIn.clsid, standIn.pszName, EIfRegistered::Replace);
    });
}

STDAPI DllUnregisterServer()
{
    return ComCall([] {
        for (const SStandIn& standIn : g_StandIns)
            UnregisterStandIn(standIn.clsid);
    });
}
