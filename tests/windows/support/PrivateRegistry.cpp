#include "tests/windows/support/PrivateRegistry.h"

#include "platform/ComError.h"
#include "tests/windows/support/Files.h"

namespace {

void Check(LSTATUS nError)
{
    ThrowIfFailed(HRESULT_FROM_WIN32(nError));
}

CRegKey CreateKey(HKEY hParent, const std::wstring& strName)
{
    HKEY hKey = nullptr;
    Check(RegCreateKeyExW(hParent, strName.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr));
    return CRegKey(hKey);
}

} // namespace

CPrivateRegistry::CPrivateRegistry(HKEY hRoot)
    : m_hRoot(hRoot), m_strName(UniqueName()), m_hParent(CreateKey(HKEY_CURRENT_USER, L"Software"))
{
    Check(RegOverridePredefKey(hRoot, CreateKey(m_hParent.get(), m_strName).get()));
}

CPrivateRegistry::~CPrivateRegistry()
{
    RegOverridePredefKey(m_hRoot, nullptr);
    RegDeleteTreeW(m_hParent.get(), m_strName.c_str());
}
