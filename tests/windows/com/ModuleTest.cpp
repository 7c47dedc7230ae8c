// The DLL as the loader and COM see it.

#include "QTranscoder.h"
#include "platform/WideString.h"
#include "tests/windows/com/Library.h"
#include "tests/windows/support/Com.h"
#include "tests/windows/support/Files.h"
#include "tests/windows/support/TranscodeHost.h"

#include <gmock/gmock.h>

using namespace testing;

namespace {

template <class T>
const T* At(const CLibrary& library, DWORD nAddress)
{
    // The handle of a loaded module is the address of its image, to which the addresses in its
    // headers are relative.
    return reinterpret_cast<const T*>(reinterpret_cast<const char*>(library.Get()) + nAddress);
}

template <class T>
const T* Directory(const CLibrary& library, int nEntry)
{
    // The DOS header at address 0 gives the offset of the NT headers, whose directory table gives
    // the entry's place.
    const auto* pHeaders = At<IMAGE_NT_HEADERS>(library, At<IMAGE_DOS_HEADER>(library, 0)->e_lfanew);
    return At<T>(library, pHeaders->OptionalHeader.DataDirectory[nEntry].VirtualAddress);
}

CComPtr<IClassFactory> GetFactory(const CLibrary& library, REFCLSID clsid)
{
    CComPtr<IClassFactory> pFactory;
    // Asks the DLL itself instead of COM, so the class need not be registered.
    ThrowIfFailed(library.Call("DllGetClassObject", &clsid, &IID_IClassFactory, pFactory.PutVoid()));
    return pFactory;
}

// Stands for an object that aggregates another. It refuses whatever reaches
// InternalQueryInterface, so the inner object's interfaces have to be asked for through the inner
// pointer.
class COuter : public CComObjectRoot, public IUnknown {
protected:
    static HRESULT InternalQueryInterface(REFIID, void**) { return E_NOINTERFACE; }
};

TEST(Module, ExportsExactlyTheFourEntryPointsAtTheirOrdinals)
{
    const CLibrary library;
    const auto* pExports = Directory<IMAGE_EXPORT_DIRECTORY>(library, IMAGE_DIRECTORY_ENTRY_EXPORT);
    std::map<DWORD, std::string> exports;
    for (DWORD i = 0; i < pExports->NumberOfNames; ++i) {
        // The name and ordinal arrays run in parallel. An ordinal entry counts from 0, so the base
        // is added: entry 0 with base 1 is ordinal 1.
        exports[pExports->Base + At<WORD>(library, pExports->AddressOfNameOrdinals)[i]] =
            At<char>(library, At<DWORD>(library, pExports->AddressOfNames)[i]);
    }
    // This count includes functions exported without a name, which the loop above does not see.
    EXPECT_EQ(pExports->NumberOfFunctions, 4U);
    EXPECT_THAT(exports, ElementsAre(Pair(1, "DllCanUnloadNow"), Pair(2, "DllGetClassObject"),
                                     Pair(3, "DllRegisterServer"), Pair(4, "DllUnregisterServer")));
}

TEST(Module, ImportsOnlyWindowsOwnLibraries)
{
    const CLibrary library;
    std::vector<std::string> imports;
    // The table carries no count; a descriptor with a zero name ends it.
    for (const auto* p = Directory<IMAGE_IMPORT_DESCRIPTOR>(library, IMAGE_DIRECTORY_ENTRY_IMPORT); p->Name; ++p)
        CharLowerA(imports.emplace_back(At<char>(library, p->Name)).data());
    // Keeps the check below from passing on an empty list.
    EXPECT_THAT(imports, Contains("oleaut32.dll"));
    EXPECT_THAT(imports,
                Each(AnyOf("advapi32.dll", "gdi32.dll", "gdiplus.dll", "kernel32.dll", "msdmo.dll", "msvcrt.dll",
                           "ole32.dll", "oleaut32.dll", "shlwapi.dll", "user32.dll", "version.dll")));
}

TEST(Module, CarriesItsResources)
{
    const CLibrary library;
    // 1033 is 0x0409, US English, the language of the type library.
    EXPECT_TRUE(FindResourceExW(library.Get(), L"TYPELIB", MAKEINTRESOURCEW(1), 1033));
    EXPECT_TRUE(FindResourceW(library.Get(), MAKEINTRESOURCEW(2), RT_MANIFEST));
    wchar_t szName[32] = {};
    LoadStringW(library.Get(), 100, szName, std::size(szName));
    EXPECT_STREQ(szName, L"QTranscoder");

    std::vector<BYTE> version(8192);
    ASSERT_TRUE(GetFileVersionInfoW(PathOfBuilt(L"QTranscoder.dll").c_str(), 0, version.size(), version.data()));
    const auto query = [&](const std::wstring& strPath) {
        void* pValue = nullptr;
        UINT nSize = 0;
        EXPECT_TRUE(VerQueryValueW(version.data(), strPath.c_str(), &pValue, &nSize));
        return pValue;
    };
    const auto& numbers = Deref(static_cast<VS_FIXEDFILEINFO*>(query(L"\\")));
    // Each DWORD holds two numbers, high word first: 0x00020005 and 0x00C20000 read 2.5.194.0.
    EXPECT_THAT((std::array{numbers.dwFileVersionMS, numbers.dwFileVersionLS, numbers.dwProductVersionMS,
                            numbers.dwProductVersionLS}),
                ElementsAre(0x00020005, 0x00C20000, 0x00020005, 0x00C20000));
    // The key in the middle is a language and a code page in hex: 0409 and 04E4, which is 1252.
    EXPECT_STREQ(static_cast<wchar_t*>(query(LR"(\StringFileInfo\040904E4\ProductName)")), L"Kelvra Q Platform");
}

TEST(Module, StaysLoadedForEveryObjectAndServerLock)
{
    const CComApartment apartment;
    const CLibrary library;
    for (const CLSID& clsid : {CLSID_QTranscodeItem, CLSID_QTranscoder}) {
        const auto pFactory = GetFactory(library, clsid);
        // The factory alone does not count: the DLL reports that it may unload while pFactory is
        // still held. An object or a server lock changes the answer.
        EXPECT_EQ(library.Call("DllCanUnloadNow"), S_OK);

        CComPtr<IUnknown> pObject;
        ASSERT_EQ(pFactory->CreateInstance(nullptr, IID_IUnknown, pObject.PutVoid()), S_OK);
        EXPECT_EQ(library.Call("DllCanUnloadNow"), S_FALSE);
        pObject.Reset();
        EXPECT_EQ(library.Call("DllCanUnloadNow"), S_OK);

        pFactory->LockServer(TRUE);
        EXPECT_EQ(library.Call("DllCanUnloadNow"), S_FALSE);
        pFactory->LockServer(FALSE);
        EXPECT_EQ(library.Call("DllCanUnloadNow"), S_OK);
    }

    // Starts as a non-null address to show that the failing call clears it.
    void* pNone = &pNone;
    EXPECT_EQ(library.Call("DllGetClassObject", &CLSID_QItem, &IID_IClassFactory, &pNone), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(pNone, nullptr);
}

TEST(Module, UnloadsAfterAJobAndAFailureAndLoadsAgain)
{
    const CComApartment apartment;
    const CScratchDirectory directory;
    for (const wchar_t* pszOutput : {L"first.jpg", L"second.jpg"}) {
        {
            // The block releases the transcoder and the recorder before the DLL is expected to go.
            const auto pTranscoder = CComPtr<IQTranscoder>::Create(CLSID_QTranscoder);
            const CEventRecorder recorder(pTranscoder);
            // Transcoding before Init is the failure; its error must not keep the DLL loaded.
            EXPECT_THROW(RunTranscode(pTranscoder), _com_error);
            // The length is given because the text contains zero bytes, at the first of which it
            // would otherwise end.
            const std::wstring strInput = directory.Write(
                L"dot.gif", {"GIF89a\1\0\1\0\x80\0\0\0\0\0\xFF\xFF\xFF,\0\0\0\0\1\0\1\0\0\2\2D\1\0;", 35});
            pTranscoder.Check(pTranscoder->Init(MakeJob(strInput, directory / pszOutput, EQTranscodeOutFormat_JPG)));
            EXPECT_EQ(RunTranscode(pTranscoder), EQTranscodeResult_Completed);
            CoFreeUnusedLibrariesEx(0, 0);
            ASSERT_TRUE(GetModuleHandleW(L"QTranscoder.dll"));
        }
        // A delay of 0 unloads at once instead of after COM's default wait. The second round then
        // has to load the DLL anew.
        CoFreeUnusedLibrariesEx(0, 0);
        EXPECT_FALSE(GetModuleHandleW(L"QTranscoder.dll"));
        EXPECT_FALSE(GetModuleHandleW(L"QComponents.dll"));
    }
}

TEST(Module, BothClassesCanBeAggregated)
{
    const CComApartment apartment;
    const CLibrary library;
    const CComPtr<IUnknown> pOuter = CComObject<COuter>::Create();
    for (const CLSID& clsid : {CLSID_QTranscodeItem, CLSID_QTranscoder}) {
        const auto pFactory = GetFactory(library, clsid);
        CComPtr<IUnknown> pInner;
        // At creation an aggregated object may be asked for IUnknown alone, since the outer object
        // needs the inner one's own IUnknown to control it.
        EXPECT_EQ(pFactory->CreateInstance(pOuter, IID_IDispatch, pInner.PutVoid()), CLASS_E_NOAGGREGATION);
        EXPECT_EQ(pFactory->CreateInstance(pOuter, IID_IUnknown, nullptr), E_POINTER);
        ASSERT_EQ(pFactory->CreateInstance(pOuter, IID_IUnknown, pInner.PutVoid()), S_OK);
        // The inner IUnknown answers for itself, but the interfaces it hands out pass their
        // queries on to the outer object and so show the outer identity.
        EXPECT_EQ(pInner.As<IDispatch>().As<IUnknown>().Get(), pOuter.As<IUnknown>().Get());
        if (clsid == CLSID_QTranscodeItem) {
            EXPECT_EQ(pInner.As<IMarshal>().As<IUnknown>().Get(), pOuter.As<IUnknown>().Get());
        }
    }
    // pOuter is still alive, but it is the test program's object and does not count for the DLL.
    EXPECT_EQ(library.Call("DllCanUnloadNow"), S_OK);
}

TEST(Module, EachClassAnswersForItsOwnInterfacesAndVouchesForOne)
{
    const std::pair<std::string, IID> interfaces[] = {
        {"transcoder", IID_IQTranscoder}, {"item", IID_IQTranscodeItem}, {"internal", IID_IQTranscodeItemInt},
        {"dispatch", IID_IDispatch},      {"marshal", IID_IMarshal},     {"events", IID_IConnectionPointContainer},
    };
    const auto describe = [&](REFCLSID clsid) {
        const auto pObject = CComPtr<ISupportErrorInfo>::Create(clsid);
        std::string strAnswers;
        for (const auto& [strName, iid] : interfaces) {
            // The temporary pointer releases the interface at the end of the condition.
            if (pObject->QueryInterface(iid, CComPtr<IUnknown>().PutVoid()) == S_OK)
                strAnswers += strName + " ";
            // Asked even when the query failed, so a claim for an interface the object lacks would
            // show up as well.
            if (pObject->InterfaceSupportsErrorInfo(iid) == S_OK)
                strAnswers += "(errors) ";
        }
        return strAnswers;
    };
    const CComApartment apartment;
    EXPECT_EQ(describe(CLSID_QTranscoder), "transcoder (errors) dispatch events ");
    EXPECT_EQ(describe(CLSID_QTranscodeItem), "item (errors) internal dispatch marshal ");
}

} // namespace
