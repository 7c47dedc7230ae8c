#include "foundation/KRegistry.h"
#include "tests/windows/support/ErrorRecord.h"
#include "tests/windows/support/Files.h"
#include "tests/windows/support/ImportHook.h"

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace {

constexpr HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
constexpr HRESULT kWrongType = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

class Registry : public testing::Test {
protected:
    Registry()
    {
        CKRegistry::SetValue(m_strKey, L"Text", L"caf\u00E9");
        CKRegistry::SetValue(m_strKey, L"Number", 0x80000001);
    }
    ~Registry() override { RegDeleteTreeW(HKEY_CURRENT_USER, m_strTop.c_str()); }

    const std::wstring m_strTop = L"Software\\" + UniqueName();
    const std::wstring m_strKey = L"HKEY_CURRENT_USER\\" + m_strTop + L"\\a\\b";
    const std::wstring m_strMissingKey = m_strKey + L"\\missing";
};

TEST_F(Registry, ReadsBackWhatWasWritten)
{
    const std::wstring strUntidy = L"\\HKEY_CURRENT_USER\\\\" + m_strTop + L"\\a\\\\b\\";
    EXPECT_EQ(CKRegistry::GetStringValue(strUntidy, L"Text", nullptr, false), L"caf\u00E9");
    EXPECT_EQ(CKRegistry::GetDWORDValue(strUntidy, L"Number", 0, true, false), 0x80000001);

    CRegKey hKey;
    CKRegistry::RegOpenRegKey(hKey, m_strKey, true, true, false, false);
    ASSERT_EQ(RegSetValueExW(hKey.get(), L"Path", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(L"%TEMP%\\x"), 12),
              0);
    EXPECT_EQ(CKRegistry::GetStringValue(m_strKey, L"Path", nullptr, false), L"%TEMP%");
}

TEST_F(Registry, GivesTheDefaultForWhatIsMissingOrOfAnotherType)
{
    EXPECT_EQ(CKRegistry::GetStringValue(m_strMissingKey, L"Text", L"d", false), L"d");
    EXPECT_EQ(CKRegistry::GetStringValue(m_strKey, L"Missing", L"d", false), L"d");
    EXPECT_EQ(CKRegistry::GetStringValue(m_strKey, L"Number", L"d", false), L"d");
    EXPECT_EQ(CKRegistry::GetStringValue(L"HKCU\\Software", L"Text", L"d", false), L"d");
    EXPECT_EQ(CKRegistry::GetDWORDValue(m_strMissingKey, L"Number", 7, false, false), 7U);
    EXPECT_EQ(CKRegistry::GetDWORDValue(m_strKey, L"Text", 7, false, false), 7U);
}

LSTATUS WINAPI DenyWrite(HKEY /*hKey*/, const wchar_t* /*pszName*/, DWORD /*nReserved*/, DWORD /*nType*/,
                         const BYTE* /*pData*/, DWORD /*nBytes*/)
{
    return ERROR_ACCESS_DENIED;
}

TEST_F(Registry, FailuresNameTheKey)
{
    SErrorRecord record = RecordRaisedBy([&] { CKRegistry::GetStringValue(m_strMissingKey, L"v", nullptr, true); });
    EXPECT_THAT(record.Codes(), ElementsAre(kNotFound, 2004, 1005, 1005, 2014, 1005));
    EXPECT_EQ(record.Find(2004).parameters[L"Registrykey"], m_strMissingKey);
    EXPECT_EQ(record.Find(2014).parameters[L"Registrykey"], m_strMissingKey + L"\\v");
    EXPECT_EQ(record.Parameter(L"bUse64bitHive"), L"1");

    const auto numberFailure = [](const std::wstring& strKey, const wchar_t* pszName) {
        return RecordRaisedBy([&] { CKRegistry::GetDWORDValue(strKey, pszName, 0, true, false); }).Codes();
    };
    CKRegistry::SetValue(m_strKey, L"Short", L"x");
    EXPECT_THAT(numberFailure(m_strKey, L"Short"), ElementsAre(kWrongType, 2014, 1005));
    EXPECT_THAT(numberFailure(m_strMissingKey, L"v"), ElementsAre(kNotFound, 2004, 1005, 1005));
    EXPECT_THAT(numberFailure(L"hkey_current_user\\Software", L"v"), ElementsAre(1010, 1005, 1005));

    const CImportHook hook(&RegSetValueExW, &DenyWrite);
    record = RecordRaisedBy([&] { CKRegistry::SetValue(m_strKey, L"v", 1); });
    EXPECT_THAT(record.Codes(), ElementsAre(E_ACCESSDENIED, 2015, 1005));
    EXPECT_EQ(record.Parameter(L"Registrykey"), m_strKey + L"\\v");
}

} // namespace
