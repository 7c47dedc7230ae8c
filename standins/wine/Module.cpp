// QWine.dll: the classes of Windows that Wine lacks or gets wrong. It registers itself under Wine only.
#include "QTranscoder.h"
#include "platform/ComModule.h"
#include "platform/Registry.h"
#include "standins/Host.h"
#include "standins/wine/AudioRenderer.h"
#include "standins/wine/DeviceEnumerator.h"
#include "standins/wine/FilterGraph.h"
#include "standins/wine/MediaDetector.h"

namespace {

struct SStandIn {
    CLSID clsid;
    const wchar_t* pszName;
    CComClassFactory factory;
};

// Wine's default video renderer crashes without OpenGL. Its plain one needs no display.
HRESULT CreatePlainVideoRenderer(IUnknown* pOuter, REFIID riid, void** ppv)
{
    return CoCreateInstance(CLSID_VideoRenderer, pOuter, CLSCTX_INPROC_SERVER, riid, ppv);
}

SStandIn g_StandIns[] = {
    {CLSID_FilterGraph, L"Filter Graph", CComClassFactory::For<CFilterGraph>()},
    {CLSID_MediaDet, L"Media Detector", CComClassFactory::For<CMediaDetector>()},
    {CLSID_SystemDeviceEnum, L"System Device Enum", CComClassFactory::For<CDeviceEnumerator>()},
    {CLSID_VideoRendererDefault, L"Video Renderer", CComClassFactory(CreatePlainVideoRenderer)},
    {CLSID_DSoundRender, L"Default DirectSound Device", CComClassFactory::For<CAudioRenderer>()},
};

// Wine's marshaller looks for a type library under the neutral language only, and the transcoder's is English. Without
// this second entry the transcoder cannot be created from a single-threaded apartment, which is where scripts run.
CClassesKey TypeLibraryKey(const wchar_t* pszLanguage)
{
    return CClassesKey(L"TypeLib") / GuidToString(LIBID_QTranscoderLib) / L"1.0" / pszLanguage;
}

void RegisterNeutralTypeLibrary()
{
    const wchar_t* pszPlatform = sizeof(void*) == 8 ? L"win64" : L"win32";
    if (const auto strPath = (TypeLibraryKey(L"409") / pszPlatform).GetString())
        (TypeLibraryKey(L"0") / pszPlatform).SetString(nullptr, *strPath);
}

// Wine's window system sets itself up on its first use, and takes the loader lock to do so. A DLL that a graph loads
// may call into it from its DllMain, which holds that lock: were the first use then under way on another thread, as
// an image job's may be, each would wait for the other. So the window system is set up before any of these classes
// loads anything.
void SetUpWindowSystem()
{
    [[maybe_unused]] static const bool s_bDone = (DeleteDC(CreateCompatibleDC(nullptr)), true);
}

} // namespace

STDAPI DllCanUnloadNow()
{
    return CanUnloadModule();
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv)
{
    SetUpWindowSystem();
    return GetClassObjectFrom(g_StandIns, rclsid, riid, ppv);
}

STDAPI DllRegisterServer()
{
    if (!IsWine())
        return HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
    return ComCall([] {
        for (const SStandIn& standIn : g_StandIns)
            RegisterStandIn(standIn.clsid, standIn.pszName, EIfRegistered::Replace);
        RegisterNeutralTypeLibrary();
    });
}

STDAPI DllUnregisterServer()
{
    return ComCall([] {
        for (const SStandIn& standIn : g_StandIns)
            UnregisterStandIn(standIn.clsid);
        TypeLibraryKey(L"0").Delete();
    });
}
