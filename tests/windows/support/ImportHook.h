// Redirects the test program's own calls into the system, to watch them or to make them fail. DLLs are not affected.
#pragma once

#include <windows.h>

#include <algorithm>
#include <span>

// The addresses through which the program calls every function that it imports, made writable.
inline std::span<void*> ImportTable()
{
    auto* pImage = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const auto* pHeaders =
        reinterpret_cast<IMAGE_NT_HEADERS*>(pImage + reinterpret_cast<IMAGE_DOS_HEADER*>(pImage)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& table = pHeaders->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IAT];
    DWORD nOldProtection = 0;
    VirtualProtect(pImage + table.VirtualAddress, table.Size, PAGE_READWRITE, &nOldProtection);
    return {reinterpret_cast<void**>(pImage + table.VirtualAddress), table.Size / sizeof(void*)};
}

class CImportHook {
public:
    template <class Function>
    CImportHook(Function* pOriginal, Function* pReplacement)
        : m_pOriginal(reinterpret_cast<void*>(pOriginal)), m_pReplacement(reinterpret_cast<void*>(pReplacement))
    {
        std::ranges::replace(ImportTable(), m_pOriginal, m_pReplacement);
    }
    CImportHook(const CImportHook&) = delete;
    CImportHook& operator=(const CImportHook&) = delete;
    ~CImportHook() { std::ranges::replace(ImportTable(), m_pReplacement, m_pOriginal); }

private:
    void* m_pOriginal;
    void* m_pReplacement;
};
