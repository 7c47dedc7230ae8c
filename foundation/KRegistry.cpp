#include "foundation/KRegistry.h"

#include "foundation/KFrame.h"
#include "foundation/KString.h"
#include "platform/WideString.h"

#include <utility>
#include <vector>

namespace {

constexpr CKSource kSource{L".\\KRegistry", L"CKRegistry"};
constexpr const wchar_t* kKeyParameter = L"Registry key";
constexpr const wchar_t* kReadFailed = L"Failed to read registry value.";

HKEY FindRoot(const std::wstring& strName)
{
    const std::pair<const wchar_t*, HKEY> roots[] = {
        {L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},   {L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        {L"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG}, {L"HKEY_USERS", HKEY_USERS},
        {L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    };
    for (const auto& [pszName, hRoot] : roots) {
        if (strName == pszName)
            return hRoot;
    }
    return nullptr;
}

// Replaces the owner's key only after the call, so that it may be the parent.
LSTATUS OpenBelow(HKEY hParent, const std::wstring& strName, REGSAM nRights, bool bCreate, CRegKey& hKey)
{
    HKEY hOpened = nullptr;
    const LSTATUS nError =
        bCreate ? RegCreateKeyExW(hParent, strName.c_str(), 0, nullptr, 0, nRights, nullptr, &hOpened, nullptr)
                : RegOpenKeyExW(hParent, strName.c_str(), 0, nRights, &hOpened);
    hKey.reset(nError == ERROR_SUCCESS ? hOpened : nullptr);
    return nError;
}

LSTATUS ReadString(HKEY hKey, const std::wstring& strName, std::wstring& strValue)
{
    // One character is kept back, since the registry does not promise a terminator.
    std::vector<wchar_t> text;
    DWORD nType = REG_NONE;
    DWORD nBytes = 0;
    LSTATUS nError = ERROR_MORE_DATA;
    while (nError == ERROR_MORE_DATA) {
        text.assign(nBytes / sizeof(wchar_t) + 2, L'\0');
        nBytes = static_cast<DWORD>((text.size() - 1) * sizeof(wchar_t));
        nError =
            RegQueryValueExW(hKey, strName.c_str(), nullptr, &nType, reinterpret_cast<BYTE*>(text.data()), &nBytes);
    }
    if (nError != ERROR_SUCCESS)
        return nError;
    if (nType != REG_SZ && nType != REG_EXPAND_SZ)
        return ERROR_INVALID_DATA;
    strValue = text.data();
    return ERROR_SUCCESS;
}

LSTATUS ReadDWORD(HKEY hKey, const std::wstring& strName, DWORD& nValue)
{
    DWORD nType = REG_NONE;
    DWORD nBytes = sizeof nValue;
    const LSTATUS nError =
        RegQueryValueExW(hKey, strName.c_str(), nullptr, &nType, reinterpret_cast<BYTE*>(&nValue), &nBytes);
    return nError == ERROR_SUCCESS && nType != REG_DWORD ? ERROR_INVALID_DATA : nError;
}

void Write(const std::wstring& strPath, const std::wstring& strName, DWORD nType, const void* pData, size_t nBytes)
{
    kSource.Guard(L"SetValue", [&](const CKFrame& frame) {
        CRegKey hKey;
        CKRegistry::RegOpenRegKey(hKey, strPath, true, true, true, false);
        const LSTATUS nError = RegSetValueExW(hKey.get(), strName.c_str(), 0, nType, static_cast<const BYTE*>(pData),
                                              static_cast<DWORD>(nBytes));
        if (nError != ERROR_SUCCESS) {
            throw frame.Win32Failure(nError, L"Failed to write registry value.", EKError_WriteRegistryValue)
                .With(kKeyParameter, strPath + L"\\" + strName);
        }
    });
}

} // namespace

void CKRegistry::RegOpenRegKey(CRegKey& hKey, const std::wstring& strPath, bool bRaise, bool bWrite, bool bCreate,
                               bool bUse64bitHive)
{
    kSource.Guard(L"RegOpenRegKey", [&](const CKFrame& frame) {
        const std::vector<std::wstring> parts = CKStringHelper::TokenizeString(strPath, L"\\");
        HKEY hRoot = parts.empty() ? nullptr : FindRoot(parts.front());
        frame.Require(hRoot != nullptr);
        hKey.reset(parts.size() == 1 ? hRoot : nullptr);

        const REGSAM nReadRights = KEY_READ | (bUse64bitHive ? KEY_WOW64_64KEY : 0);
        LSTATUS nError = ERROR_SUCCESS;
        for (size_t i = 1; i < parts.size() && nError == ERROR_SUCCESS; ++i) {
            const REGSAM nRights = nReadRights | (bWrite && i + 1 == parts.size() ? KEY_WRITE : 0);
            nError = OpenBelow(hKey ? hKey.get() : hRoot, parts[i], nRights, bCreate, hKey);
        }
        if (nError != ERROR_SUCCESS && (bRaise || bCreate)) {
            throw frame.Win32Failure(nError, L"Failed to open registry key.", EKError_OpenRegistryKey)
                .With(kKeyParameter, strPath);
        }
    });
}

std::wstring CKRegistry::GetStringValue(const std::wstring& strPath, const std::wstring& strName,
                                        const wchar_t* pszDefault, bool bUse64bitHive)
{
    return kSource.Guard(L"GetStringValue", [&](const CKFrame& frame) {
        std::wstring strValue = ToString(pszDefault);
        const auto read = [&] {
            CRegKey hKey;
            RegOpenRegKey(hKey, strPath, !pszDefault, false, false, bUse64bitHive);
            const LSTATUS nError = hKey ? ReadString(hKey.get(), strName, strValue) : ERROR_SUCCESS;
            if (nError != ERROR_SUCCESS && !pszDefault)
                throw frame.Win32Error(nError);
        };
        if (pszDefault) {
            frame.Try(read);
        } else {
            frame.Annotated(read, [&](CKException& exception) {
                frame.AddTrace(exception, kReadFailed, EKError_ReadRegistryValue);
                exception.AddParameter(kKeyParameter, strPath + L"\\" + strName);
                exception.AddParameter(L"bUse64bitHive", bUse64bitHive ? 1 : 0);
            });
        }
        return strValue;
    });
}

DWORD CKRegistry::GetDWORDValue(const std::wstring& strPath, const std::wstring& strName, DWORD nDefault, bool bRaise,
                                bool bUse64bitHive)
{
    return kSource.Guard(L"GetDWORDValue", [&](const CKFrame& frame) {
        CRegKey hKey;
        RegOpenRegKey(hKey, strPath, bRaise, false, false, bUse64bitHive);
        if (!hKey)
            return nDefault;

        DWORD nValue = 0;
        const LSTATUS nError = ReadDWORD(hKey.get(), strName, nValue);
        if (nError != ERROR_SUCCESS && bRaise) {
            throw frame.Win32Failure(nError, kReadFailed, EKError_ReadRegistryValue)
                .With(kKeyParameter, strPath + L"\\" + strName);
        }
        return nError == ERROR_SUCCESS ? nValue : nDefault;
    });
}

void CKRegistry::SetValue(const std::wstring& strPath, const std::wstring& strName, const std::wstring& strValue)
{
    Write(strPath, strName, REG_SZ, strValue.c_str(), (strValue.size() + 1) * sizeof(wchar_t));
}

void CKRegistry::SetValue(const std::wstring& strPath, const std::wstring& strName, DWORD nValue)
{
    Write(strPath, strName, REG_DWORD, &nValue, sizeof nValue);
}
