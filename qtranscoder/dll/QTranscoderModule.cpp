// The DLL's module object and its entry points.

#include "platform/DllModule.h"
#include "platform/Guid.h"
#include "qtranscoder/QTranscodeItem.h"
#include "qtranscoder/QTranscoderObj.h"
#include "qtranscoder/dll/Resource.h"

#include <olectl.h>

namespace {

class CQTranscoderModule : public CComDllModule {
public:
    CQTranscoderModule()
        : CComDllModule("32F1F820-6C60-4C0F-8CFC-9B23F999B72F"_guid, IDR_APPID,
                        {Entry<CQTranscodeItem>(IDR_QTRANSCODEITEM), Entry<CQTranscoder>(IDR_QTRANSCODER)})
    {
    }

private:
    template <class T>
    static SClass Entry(int nScript)
    {
        return {T::GetObjectCLSID(), CComClassFactory::For<T>(), nScript};
    }
};

CQTranscoderModule g_Module;

} // namespace

// The module object is whole once it is constructed, which the C runtime has seen to.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, void*)
{
    return TRUE;
}

STDAPI DllCanUnloadNow()
{
    return CanUnloadModule();
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv)
{
    return g_Module.GetClassObject(rclsid, riid, ppv);
}

STDAPI DllRegisterServer()
{
    return g_Module.RegisterServer();
}

STDAPI DllUnregisterServer()
{
    return g_Module.UnregisterServer();
}
