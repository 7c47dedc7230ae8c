#include "platform/Registry.h"

#include "platform/ComError.h"
#include "platform/Handle.h"

#include <shlwapi.h>

namespace {

void Check(LONG nError)
{
    ThrowIfFailed(HRESULT_FROM_WIN32(nError));
}

// Whether there was anything to act on.
bool CheckFound(LONG nError)
{
    if (nError == ERROR_FILE_NOT_FOUND)
        return false;
    Check(nError);
    return true;
}

// Empty if there is no such key.
CRegKey OpenKey(const std::wstring& strPath)
{
    HKEY hKey = nullptr;
    CheckFound(RegOpenKeyExW(HKEY_CLASSES_ROOT, strPath.c_str(), 0, KEY_READ, &hKey));
    return CRegKey(hKey);
}

CRegKey CreateKey(const std::wstring& strPath)
{
    HKEY hKey = nullptr;
    Check(RegCreateKeyExW(HKEY_CLASSES_ROOT, strPath.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &hKey, nullptr));
    return CRegKey(hKey);
}

} // namespace

CClassesKey CClassesKey::OfClass(REFCLSID clsid)
{
    return CClassesKey(L"CLSID") / GuidToString(clsid);
}

CClassesKey CClassesKey::operator/(const std::wstring& strChild) const
{
    return CClassesKey(m_strPath + L'\\' + strChild);
}

bool CClassesKey::Exists() const
{
    return OpenKey(m_strPath) != nullptr;
}

bool CClassesKey::HasSubkeys() const
{
    DWORD nSubkeys = 0;
    if (const CRegKey key = OpenKey(m_strPath))
        Check(SHQueryInfoKeyW(key.get(), &nSubkeys, nullptr, nullptr, nullptr));
    return nSubkeys != 0;
}

std::optional<std::wstring> CClassesKey::GetString(const wchar_t* pszName) const
{
    const CRegKey key = OpenKey(m_strPath);
    DWORD nBytes = 0;
    if (!key || !CheckFound(RegQueryValueExW(key.get(), pszName, nullptr, nullptr, nullptr, &nBytes)))
        return std::nullopt;
    std::wstring strValue(nBytes / sizeof(wchar_t) + 1, L'\0');
    Check(RegQueryValueExW(key.get(), pszName, nullptr, nullptr, reinterpret_cast<BYTE*>(strValue.data()), &nBytes));
    strValue.resize(wcslen(strValue.c_str()));
    return strValue;
}

void CClassesKey::Create() const
{
    if (!Exists())
        CreateKey(m_strPath);
}

void CClassesKey::SetString(const wchar_t* pszName, const std::wstring& strValue) const
{
    Check(RegSetValueExW(CreateKey(m_strPath).get(), pszName, 0, REG_SZ,
                         reinterpret_cast<const BYTE*>(strValue.c_str()),
                         static_cast<DWORD>((strValue.size() + 1) * sizeof(wchar_t))));
}

void CClassesKey::DeleteValue(const wchar_t* pszName) const
{
    CheckFound(SHDeleteValueW(HKEY_CLASSES_ROOT, m_strPath.c_str(), pszName));
}

void CClassesKey::Delete() const
{
    CheckFound(SHDeleteKeyW(HKEY_CLASSES_ROOT, m_strPath.c_str()));
}

std::wstring GuidToString(REFGUID guid)
{
    wchar_t szText[39];
    StringFromGUID2(guid, szText, std::size(szText));
    return szText;
}
