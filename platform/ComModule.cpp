#include "platform/ComModule.h"

#include "platform/Registry.h"
#include "platform/WideString.h"

#include <shlwapi.h>

extern "C" IMAGE_DOS_HEADER __ImageBase; // NOLINT(bugprone-reserved-identifier): the linker's name

namespace {

constexpr wchar_t kServerKey[] = L"InprocServer32";
constexpr wchar_t kThreadingModel[] = L"ThreadingModel";
constexpr wchar_t kReplacedServer[] = L"ReplacedServer";
constexpr wchar_t kReplacedThreadingModel[] = L"ReplacedThreadingModel";

struct STypeLibrary {
    std::wstring strPath;
    CComPtr<ITypeLib> pLibrary;
};

// The embedded library, or else the one in a .tlb file beside the module.
STypeLibrary LoadOwnTypeLibrary(int nResource)
{
    const std::wstring strModule = GetThisModulePath();
    STypeLibrary result{nResource == 1 ? strModule : strModule + L'\\' + std::to_wstring(nResource), {}};
    const auto load = [&] { return LoadTypeLibEx(result.strPath.c_str(), REGKIND_NONE, result.pLibrary.Put()); };
    if (FAILED(load())) {
        result.strPath = strModule.substr(0, PathFindExtensionW(strModule.c_str()) - strModule.c_str()) + L".tlb";
        ThrowIfFailed(load());
    }
    return result;
}

// By file name, so that a copy of this module in another folder counts too.
bool IsThisModule(const CClassesKey& server)
{
    return EqualsNoCase(PathFindFileNameW(server.GetString().value_or(L"").c_str()),
                        PathFindFileNameW(GetThisModulePath().c_str()));
}

void MoveValue(const CClassesKey& key, const wchar_t* pszFrom, const wchar_t* pszTo)
{
    if (const auto strValue = key.GetString(pszFrom))
        key.SetString(pszTo, *strValue);
    else
        key.DeleteValue(pszTo);
    key.DeleteValue(pszFrom);
}

} // namespace

HMODULE GetThisModule() noexcept
{
    return reinterpret_cast<HMODULE>(&__ImageBase);
}

std::wstring GetThisModulePath()
{
    std::wstring strPath(UNICODE_STRING_MAX_CHARS, L'\0');
    strPath.resize(GetModuleFileNameW(GetThisModule(), strPath.data(), static_cast<DWORD>(strPath.size())));
    if (strPath.empty())
        ThrowComError(HRESULT_FROM_WIN32(GetLastError()));
    return strPath;
}

void RegisterEmbeddedTypeLibrary(int nResource)
{
    auto [strPath, pLibrary] = LoadOwnTypeLibrary(nResource);
    std::wstring strFolder = GetThisModulePath();
    PathRemoveFileSpecW(strFolder.data());
    ThrowIfFailed(RegisterTypeLib(pLibrary, strPath.data(), strFolder.data()));
}

void UnregisterEmbeddedTypeLibrary(int nResource)
{
    const CComPtr<ITypeLib> pLibrary = LoadOwnTypeLibrary(nResource).pLibrary;
    TLIBATTR* pAttributes = nullptr;
    ThrowIfFailed(pLibrary->GetLibAttr(&pAttributes));
    const TLIBATTR library = *pAttributes;
    pLibrary->ReleaseTLibAttr(pAttributes);

    // The system takes a library that is not registered for an error, and unregistering twice is none.
    if ((CClassesKey(L"TypeLib") / GuidToString(library.guid)).Exists())
        ThrowIfFailed(
            UnRegisterTypeLib(library.guid, library.wMajorVerNum, library.wMinorVerNum, library.lcid, library.syskind));
}

bool RegisterStandIn(REFCLSID clsid, const std::wstring& strName, EIfRegistered eIfRegistered)
{
    const CClassesKey key = CClassesKey::OfClass(clsid);
    const CClassesKey server = key / kServerKey;
    if (!key.Exists()) {
        key.SetString(nullptr, strName);
    } else if (!IsThisModule(server)) {
        if (eIfRegistered == EIfRegistered::Yield)
            return false;
        MoveValue(server, nullptr, kReplacedServer);
        MoveValue(server, kThreadingModel, kReplacedThreadingModel);
    }
    server.SetString(nullptr, GetThisModulePath());
    server.SetString(kThreadingModel, L"Both");
    return true;
}

bool UnregisterStandIn(REFCLSID clsid)
{
    const CClassesKey key = CClassesKey::OfClass(clsid);
    const CClassesKey server = key / kServerKey;
    if (!IsThisModule(server))
        return false;
    if (server.GetString(kReplacedServer)) {
        MoveValue(server, kReplacedServer, nullptr);
        MoveValue(server, kReplacedThreadingModel, kThreadingModel);
    } else {
        key.Delete();
    }
    return true;
}
