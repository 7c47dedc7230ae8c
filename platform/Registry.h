// The few registry operations that registration needs. Failures are COM errors.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

// A key under HKEY_CLASSES_ROOT, which need not exist. A null value name means the key's unnamed value.
class CClassesKey {
public:
    explicit CClassesKey(std::wstring strPath) : m_strPath(std::move(strPath)) {}

    // CLSID\{...}
    static CClassesKey OfClass(REFCLSID clsid);

    CClassesKey operator/(const std::wstring& strChild) const;

    bool Exists() const;
    bool HasSubkeys() const;
    std::optional<std::wstring> GetString(const wchar_t* pszName = nullptr) const;

    void Create() const;
    void SetString(const wchar_t* pszName, const std::wstring& strValue) const;

    // Neither minds if there is nothing to delete. A key goes with everything below it.
    void DeleteValue(const wchar_t* pszName) const;
    void Delete() const;

private:
    std::wstring m_strPath;
};

// "{00000000-0000-0000-C000-000000000046}"
std::wstring GuidToString(REFGUID guid);
