// Single registry values, addressed by a key path that begins with the root's name: "HKEY_CURRENT_USER\Software".
#pragma once

#include "platform/Handle.h"

#include <string>

class CKRegistry {
public:
    // A key that cannot be opened raises when bRaise or bCreate is set, and otherwise leaves the owner empty.
    static void RegOpenRegKey(CRegKey& hKey, const std::wstring& strPath, bool bRaise, bool bWrite, bool bCreate,
                              bool bUse64bitHive);

    // Every failure gives the default, or raises when that is null. Environment variables are not expanded.
    static std::wstring GetStringValue(const std::wstring& strPath, const std::wstring& strName,
                                       const wchar_t* pszDefault, bool bUse64bitHive);
    static DWORD GetDWORDValue(const std::wstring& strPath, const std::wstring& strName, DWORD nDefault, bool bRaise,
                               bool bUse64bitHive);

    // Both create the keys that are missing.
    static void SetValue(const std::wstring& strPath, const std::wstring& strName, const std::wstring& strValue);
    static void SetValue(const std::wstring& strPath, const std::wstring& strName, DWORD nValue);
};
