#include "platform/DllModule.h"

namespace {

// A registration is the machine's, so it must not depend on the language of whoever makes it.
template <class Body>
HRESULT InSystemLocale(Body&& body) noexcept
{
    const LCID nLocale = GetThreadLocale();
    SetThreadLocale(LOCALE_SYSTEM_DEFAULT);
    const HRESULT hr = ComCall(body);
    SetThreadLocale(nLocale);
    return hr;
}

} // namespace

HRESULT CComDllModule::RegisterServer() const noexcept
{
    return InSystemLocale([&] {
        LoadScript(m_nAppIdScript).Register();
        for (const SClass& entry : m_ObjectMap)
            LoadScript(entry.nScript).Register();
        RegisterEmbeddedTypeLibrary();
    });
}

HRESULT CComDllModule::UnregisterServer() const noexcept
{
    return InSystemLocale([&] {
        for (const SClass& entry : m_ObjectMap)
            LoadScript(entry.nScript).Unregister();
        UnregisterEmbeddedTypeLibrary();
        LoadScript(m_nAppIdScript).Unregister();
    });
}

CRegistryScript CComDllModule::LoadScript(int nResource) const
{
    return CRegistryScript::FromResource(nResource,
                                         {{L"MODULE", GetThisModulePath()}, {L"APPID", GuidToString(m_AppId)}});
}
