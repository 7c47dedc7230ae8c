// What the DLLs write under HKEY_CLASSES_ROOT, and take away again.

#include "QTranscoder.h"
#include "platform/RegistryScript.h"
#include "platform/WideString.h"
#include "tests/windows/com/Library.h"
#include "tests/windows/support/PrivateRegistry.h"

#include <gmock/gmock.h>

using namespace testing;

namespace {

using CLines = std::vector<std::wstring>;

// "KEY" for a key without values, else "KEY:NAME=VALUE" for each.
void ListKey(HKEY hKey, const std::wstring& strPath, CLines& lines)
{
    wchar_t szName[256];
    // Lives past the loop, where 0 means that the key has no values.
    DWORD nValue = 0;
    for (;; ++nValue) {
        wchar_t szValue[1024] = {};
        // RegEnumValueW overwrites both sizes, so they are set anew for each value.
        DWORD nLength = std::size(szName);
        DWORD nBytes = sizeof szValue;
        if (RegEnumValueW(hKey, nValue, szName, &nLength, nullptr, nullptr, reinterpret_cast<BYTE*>(szValue), &nBytes))
            break;
        // The default value has an empty name, which gives KEY:=VALUE.
        lines.push_back(strPath + L":" + szName + L"=" + szValue);
    }
    // The root has an empty path and is not listed itself.
    if (nValue == 0 && !strPath.empty())
        lines.push_back(strPath);
    for (DWORD i = 0; RegEnumKeyW(hKey, i, szName, std::size(szName)) == ERROR_SUCCESS; ++i) {
        HKEY hChild = nullptr;
        RegOpenKeyW(hKey, szName, &hChild);
        ListKey(CRegKey(hChild).get(), (strPath.empty() ? L"" : strPath + L"/") + szName, lines);
    }
}

CLines ListClasses()
{
    CLines lines;
    ListKey(HKEY_CLASSES_ROOT, L"", lines);
    return lines;
}

const std::wstring kAppId = L"{32F1F820-6C60-4C0F-8CFC-9B23F999B72F}";
const std::wstring kLibId = L"{D5B081BC-6888-4AEE-BED4-803E43D43038}";

CLines LinesOfClass(const std::wstring& strName, const std::wstring& strClsid, const std::wstring& strThreading)
{
    // The versioned name ends in .1, and the plain one leads to it through CurVer. Programmable is
    // listed without a colon below, being a key without values.
    const std::wstring strProgId = L"QTranscoder." + strName;
    const std::wstring strText = L":=" + strName + L" Class";
    const std::wstring strKey = L"CLSID/" + strClsid;
    return {
        strProgId + L".1" + strText,
        strProgId + L".1/CLSID:=" + strClsid,
        strProgId + strText,
        strProgId + L"/CLSID:=" + strClsid,
        strProgId + L"/CurVer:=" + strProgId + L".1",
        strKey + strText,
        strKey + L":AppID=" + kAppId,
        strKey + L"/ProgID:=" + strProgId + L".1",
        strKey + L"/VersionIndependentProgID:=" + strProgId,
        strKey + L"/Programmable",
        strKey + L"/InprocServer32:=" + PathOfBuilt(L"QTranscoder.dll"),
        strKey + L"/InprocServer32:ThreadingModel=" + strThreading,
        strKey + L"/TypeLib:=" + kLibId,
    };
}

// Each test works in a private HKEY_CLASSES_ROOT, so ListClasses shows just what the test and the
// DLLs have written.
class Registration : public Test {
protected:
    CLibrary m_Transcoder;
    CLibrary m_Components{L"QComponents.dll"};
    CPrivateRegistry m_Registry{HKEY_CLASSES_ROOT};
};

TEST_F(Registration, WritesExactlyTheServersEntries)
{
    // The library is registered under its own language, 409, whatever the thread's locale is, and
    // registering must leave that locale as it was.
    SetThreadLocale(0x0407);
    ASSERT_EQ(m_Transcoder.Call("DllRegisterServer"), S_OK);
    EXPECT_EQ(GetThreadLocale(), 0x0407U);

    CLines lines = ListClasses();
    // Eight bits for each byte of a pointer give win32 or win64. The line is compared without
    // case, which registry key names do not distinguish.
    const std::wstring strLibrary = L"TypeLib/" + kLibId + L"/1.0/409/win" + std::to_wstring(8 * sizeof(void*));
    EXPECT_THAT(lines, Contains(StrCaseEq(strLibrary + L":=" + PathOfBuilt(L"QTranscoder.dll"))));
    for (const IID& iid : {IID_IQTranscoder, IID_IQTranscodeItem, IID_IQTranscodeItemInt})
        EXPECT_EQ((CClassesKey(L"Interface") / GuidToString(iid) / L"TypeLib").GetString(), kLibId);

    // These entries were checked above; without them the rest can be compared as a whole.
    std::erase_if(lines, [](const std::wstring& s) { return s.starts_with(L"Interface") || s.starts_with(L"Type"); });
    // CLSID and AppID appear on their own because they have no values.
    CLines expected = {L"CLSID", L"AppID", L"AppID/" + kAppId + L":=QTranscoder",
                       L"AppID/QTranscoder.DLL:AppID=" + kAppId};
    std::ranges::copy(LinesOfClass(L"QTranscoder", L"{30007B70-76CC-4CAB-A2C6-B3B3A9B52086}", L"Free"),
                      std::back_inserter(expected));
    std::ranges::copy(LinesOfClass(L"QTranscodeItem", L"{3F984869-F2A6-44DA-8930-37E666E4FC5E}", L"Both"),
                      std::back_inserter(expected));
    EXPECT_THAT(lines, UnorderedElementsAreArray(expected));
}

TEST_F(Registration, RegisteringAgainWritesTheClassKeysAfresh)
{
    ASSERT_EQ(m_Transcoder.Call("DllRegisterServer"), S_OK);
    const CLines first = ListClasses();
    (CClassesKey::OfClass(CLSID_QTranscoder) / L"TreatAs").SetString(nullptr, L"stale");
    ASSERT_EQ(m_Transcoder.Call("DllRegisterServer"), S_OK);
    // The TreatAs key is gone, so the class key was removed with its subkeys before it was written
    // again.
    EXPECT_EQ(ListClasses(), first);
}

TEST_F(Registration, UnregisteringLeavesOnlyTheSharedKeysAndMayBeRepeated)
{
    for (const CLibrary* pLibrary : {&m_Components, &m_Transcoder})
        ASSERT_EQ(pLibrary->Call("DllRegisterServer"), S_OK);
    // Each DLL goes twice in a row: the second time there is nothing left to remove, and it still
    // succeeds.
    for (const CLibrary* pLibrary : {&m_Transcoder, &m_Transcoder, &m_Components, &m_Components})
        EXPECT_EQ(pLibrary->Call("DllUnregisterServer"), S_OK);
    // Other components keep entries under these four keys as well, so they stay, even when empty.
    EXPECT_THAT(ListClasses(), ElementsAre(L"AppID", L"CLSID", L"Interface", StrCaseEq(L"TypeLib")));
}

TEST_F(Registration, AStandInLeavesARealComponentAndItsTypeLibraryAlone)
{
    const CClassesKey server = CClassesKey::OfClass(CLSID_QItem) / L"InprocServer32";
    const CClassesKey library = CClassesKey(L"TypeLib") / GuidToString(LIBID_VUdovoZed) / L"1.0" / L"0" / L"win32";
    server.SetString(nullptr, L"C:\\Real.dll");
    library.SetString(nullptr, L"C:\\Real.dll");

    for (const bool bRegister : {true, false}) {
        ASSERT_EQ(m_Components.Call(bRegister ? "DllRegisterServer" : "DllUnregisterServer"), S_OK);
        EXPECT_EQ(server.GetString(), L"C:\\Real.dll");
        EXPECT_EQ(library.GetString(), L"C:\\Real.dll");
        EXPECT_FALSE((CClassesKey(L"Interface") / GuidToString(IID_IQItem)).Exists());
        EXPECT_EQ(CClassesKey::OfClass(CLSID_QEventDispatcher).Exists(), bRegister);
    }
}

TEST_F(Registration, AStandInThatReplacesAClassHandsItBack)
{
    const CClassesKey server = CClassesKey::OfClass(CLSID_QItem) / L"InprocServer32";
    server.SetString(nullptr, L"C:\\Real.dll");
    server.SetString(L"ThreadingModel", L"Apartment");
    const CLines before = ListClasses();

    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(RegisterStandIn(CLSID_QItem, L"Stand-in", EIfRegistered::Replace));
    // RegisterStandIn is called from the test program here, so the module it registers is the
    // program and not a DLL.
    EXPECT_EQ(server.GetString(), GetThisModulePath());
    EXPECT_TRUE(UnregisterStandIn(CLSID_QItem));
    EXPECT_EQ(ListClasses(), before);
}

TEST_F(Registration, AScriptTakesAnyPathAndSparesKeysThatOthersAdded)
{
    // The path holds signs that mean something in a script: an apostrophe, braces and a
    // placeholder. It is put in as plain text, so none of them is read as script and %APPID% is
    // not replaced.
    const std::wstring strPath = L"C:\\Zo\u00EB's 100%APPID% { files }\\a.dll";
    const CRegistryScript script(L"HKCR { A = s '%MODULE%,1' { B } ForceRemove C }", {{L"MODULE", strPath}});
    script.Register();
    EXPECT_THAT(ListClasses(), ElementsAre(L"A:=" + strPath + L",1", L"A/B", L"C"));

    CClassesKey(L"A\\Other").Create();
    CClassesKey(L"C\\Other").Create();
    script.Unregister();
    // A stays with its value because of the subkey that was added; B had none and goes.
    // ForceRemove takes C with everything below it.
    EXPECT_THAT(ListClasses(), ElementsAre(StartsWith(L"A:="), L"A/Other"));
}

TEST_F(Registration, AMalformedScriptIsRefusedWhole)
{
    // Some of these begin with a valid key, as HKCR { A } B does. The list stays empty, so a
    // script is checked to its end before anything is written.
    for (const wchar_t* pszScript : {L"", L"HKLM { A }", L"HKCR { A", L"HKCR { A } B", L"HKCR { A = d '1' }",
                                     L"HKCR { A = s 'open }", L"HKCR { ForceRemove '' }", L"HKCR { %UNKNOWN% }"})
        EXPECT_EQ(ComCall([&] { CRegistryScript(pszScript, {}).Register(); }), DISP_E_EXCEPTION) << pszScript;
    EXPECT_THAT(ListClasses(), IsEmpty());
}

} // namespace
