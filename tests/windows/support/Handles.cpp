#include "tests/windows/support/Handles.h"

#include <windows.h>

#include <winternl.h>

namespace {

constexpr ULONG kObjectTypeInformation = 2;

// Handles are multiples of four, and a new one takes the lowest free place. So the open handles lie close together
// from the first on, and once this many places in a row are free, no more are open.
constexpr ULONG_PTR kFreePlacesAtTheEnd = 1 << 14;

using QueryObject = LONG WINAPI(HANDLE, ULONG, void*, ULONG, ULONG*);

// What kind of object the handle is open on, or nothing where it is not open.
std::wstring GetKind(QueryObject* query, HANDLE hObject)
{
    ULONG_PTR buffer[256];
    if (query(hObject, kObjectTypeInformation, buffer, sizeof buffer, nullptr) < 0)
        return {};
    const auto* pName = reinterpret_cast<const UNICODE_STRING*>(buffer);
    return {pName->Buffer, pName->Length / sizeof(wchar_t)};
}

} // namespace

// Each handle of the process is asked after in turn. The system's list of all processes' handles would tell at once,
// but walking it can bring down Wine's server.
std::map<std::wstring, int> CountOpenHandles()
{
    const auto query = reinterpret_cast<QueryObject*>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
    std::map<std::wstring, int> counts;
    for (ULONG_PTR nHandle = 4, nFree = 0; nFree < kFreePlacesAtTheEnd; nHandle += 4) {
        const std::wstring strKind = GetKind(query, reinterpret_cast<HANDLE>(nHandle));
        if (strKind.empty()) {
            ++nFree;
        } else {
            nFree = 0;
            ++counts[strKind];
        }
    }
    return counts;
}
