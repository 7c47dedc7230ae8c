#include "tests/windows/support/Handles.h"

#include <windows.h>

#include <winternl.h>

#include <vector>

namespace {

// An entry of SystemHandleInformation.
struct SHandleEntry {
    ULONG nProcessId;
    BYTE nType;
    BYTE nFlags;
    USHORT nHandle;
    void* pObject;
    ACCESS_MASK nAccess;
};

constexpr ULONG kSystemHandleInformation = 16;
constexpr ULONG kObjectTypeInformation = 2;

template <class Function>
Function* FindInNtdll(const char* pszName)
{
    return reinterpret_cast<Function*>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), pszName)));
}

std::vector<HANDLE> ListOpenHandles()
{
    const auto query = FindInNtdll<LONG WINAPI(ULONG, void*, ULONG, ULONG*)>("NtQuerySystemInformation");
    std::vector<ULONG_PTR> buffer(1 << 16);
    ULONG nNeeded = 0;
    while (
        query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size() * sizeof(ULONG_PTR)), &nNeeded)
        < 0)
        buffer.resize(buffer.size() * 2);

    // A count, then the entries.
    const ULONG nEntries = *reinterpret_cast<const ULONG*>(buffer.data());
    const auto* pEntries = reinterpret_cast<const SHandleEntry*>(buffer.data() + 1);
    std::vector<HANDLE> handles;
    for (ULONG n = 0; n < nEntries; ++n)
        if (pEntries[n].nProcessId == GetCurrentProcessId())
            handles.push_back(reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(pEntries[n].nHandle)));
    return handles;
}

std::wstring GetKind(HANDLE hObject)
{
    const auto query = FindInNtdll<LONG WINAPI(HANDLE, ULONG, void*, ULONG, ULONG*)>("NtQueryObject");
    std::vector<ULONG_PTR> buffer(256);
    ULONG nNeeded = 0;
    if (query(hObject, kObjectTypeInformation, buffer.data(), static_cast<ULONG>(buffer.size() * sizeof(ULONG_PTR)),
              &nNeeded)
        < 0)
        return L"?"; // closed meanwhile
    const auto* pName = reinterpret_cast<const UNICODE_STRING*>(buffer.data());
    return {pName->Buffer, pName->Length / sizeof(wchar_t)};
}

} // namespace

std::map<std::wstring, int> CountOpenHandles()
{
    std::map<std::wstring, int> counts;
    for (const HANDLE hObject : ListOpenHandles())
        ++counts[GetKind(hObject)];
    return counts;
}
