// The DLLs that stand beside the test program.
#pragma once

#include "platform/ComModule.h"
#include "platform/Handle.h"

inline std::wstring PathOfBuilt(const std::wstring& strFilename)
{
    // Cuts after the last backslash; without one, npos + 1 is 0 and the bare file name remains.
    const std::wstring strProgram = GetThisModulePath();
    return strProgram.substr(0, strProgram.rfind(L'\\') + 1) + strFilename;
}

// Keeps the DLL loaded for its own lifetime, so objects obtained from it have to be released
// first.
class CLibrary {
public:
    explicit CLibrary(const std::wstring& strFilename = L"QTranscoder.dll")
        : m_hModule(LoadLibraryW(PathOfBuilt(strFilename).c_str()))
    {
        if (!m_hModule)
            throw std::runtime_error("the DLL does not load");
    }

    HMODULE Get() const { return m_hModule.get(); }

    template <class... Args>
    HRESULT Call(const char* pszExport, Args... args) const
    {
        // The function type is built from the argument types as passed, with no conversion, so
        // they must match the export's own; a reference parameter takes a pointer.
        auto* pExport = reinterpret_cast<void*>(GetProcAddress(Get(), pszExport));
        return reinterpret_cast<HRESULT(WINAPI*)(Args...)>(pExport)(args...);
    }

private:
    COwned<HMODULE, FreeLibrary> m_hModule;
};
