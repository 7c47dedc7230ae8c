// Stand-ins for classes of Windows may be registered under Wine only.
#pragma once

#include <windows.h>

inline bool IsWine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}
