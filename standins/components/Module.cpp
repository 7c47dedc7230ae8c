// The entry points of QComponents.dll.

#include "platform/ComModule.h"
#include "standins/components/EventDispatcher.h"
#include "standins/components/Item.h"

namespace {

struct SComponent {
    CLSID clsid;
    CComClassFactory factory;
    const wchar_t* pszName;
    int nTypeLibrary; // as QComponents.rc numbers them
};

SComponent g_Components[] = {
    {CLSID_QItem, CComClassFactory::For<CItem>(), L"QItem (stand-in)", 1},
    {CLSID_QEventDispatcher, CComClassFactory::For<CEventDispatcher>(), L"QEventDispatcher (stand-in)", 2},
};

} // namespace

STDAPI DllCanUnloadNow()
{
    return CanUnloadModule();
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv)
{
    return GetClassObjectFrom(g_Components, rclsid, riid, ppv);
}

// Where the real component is installed, its type library stays too.
STDAPI DllRegisterServer()
{
    return ComCall([] {
        for (const SComponent& component : g_Components) {
            if (RegisterStandIn(component.clsid, component.pszName))
                RegisterEmbeddedTypeLibrary(component.nTypeLibrary);
        }
    });
}

STDAPI DllUnregisterServer()
{
    return ComCall([] {
        for (const SComponent& component : g_Components) {
            if (UnregisterStandIn(component.clsid))
                UnregisterEmbeddedTypeLibrary(component.nTypeLibrary);
        }
    });
}
