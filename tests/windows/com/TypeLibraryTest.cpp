// The embedded type library, as OLE Automation reads it.

#include "QTranscoder.h"
#include "platform/Dispatch.h"
#include "platform/Registry.h"
#include "platform/WideString.h"
#include "qtranscoder/QTranscodeConstants.h"
#include "tests/windows/com/Library.h"
#include "tests/windows/support/Com.h"
#include "tests/windows/support/Files.h"
#include "tests/windows/support/TranscodeHost.h"

#include <gmock/gmock.h>

using namespace testing;

namespace {

using CTexts = std::vector<std::wstring>;

// The plain fields only: what the pointers lead to is gone.
TYPEATTR AttributesOf(const CComPtr<ITypeInfo>& pType)
{
    TYPEATTR* pAttributes = nullptr;
    ThrowIfFailed(pType->GetTypeAttr(&pAttributes));
    const TYPEATTR attributes = *pAttributes;
    pType->ReleaseTypeAttr(pAttributes);
    return attributes;
}

std::wstring NameOf(const CComPtr<ITypeInfo>& pType, MEMBERID id = MEMBERID_NIL)
{
    BSTR strName = nullptr;
    // MEMBERID_NIL asks for the name of the type itself. The caller owns the returned BSTR, and
    // the false lets _bstr_t free it without making another copy.
    ThrowIfFailed(pType->GetDocumentation(id, &strName, nullptr, nullptr, nullptr));
    return ToString(_bstr_t(strName, false));
}

// Index -1 is the vtable half of a dual interface.
CComPtr<ITypeInfo> InterfaceOf(const CComPtr<ITypeInfo>& pType, int nIndex)
{
    HREFTYPE reference = 0;
    // The reference has a meaning just within the type it came from, so the same pType has to
    // resolve it.
    ThrowIfFailed(pType->GetRefTypeOfImplType(nIndex, &reference));
    CComPtr<ITypeInfo> pInterface;
    ThrowIfFailed(pType->GetRefTypeInfo(reference, pInterface.Put()));
    return pInterface;
}

// "NAME=VALUE"
CTexts ConstantsOf(const CComPtr<ITypeInfo>& pType, VARTYPE vt)
{
    CTexts constants;
    for (UINT i = 0; i < AttributesOf(pType).cVars; ++i) {
        VARDESC* pVariable = nullptr;
        ThrowIfFailed(pType->GetVarDesc(i, &pVariable));
        EXPECT_EQ(pVariable->varkind, VAR_CONST);
        EXPECT_EQ(pVariable->lpvarValue->vt, vt);
        // The value belongs to pVariable, so it is turned into text before the release below.
        constants.push_back(NameOf(pType, pVariable->memid) + L"="
                            + ToString(_bstr_t(_variant_t(pVariable->lpvarValue))));
        pType->ReleaseVarDesc(pVariable);
    }
    return constants;
}

// "SLOT:ID:NAME ...", a question mark standing for an optional argument.
std::wstring MethodsOf(const CComPtr<ITypeInfo>& pType)
{
    std::wstring strMethods;
    for (UINT i = 0; i < AttributesOf(pType).cFuncs; ++i) {
        FUNCDESC* pMethod = nullptr;
        ThrowIfFailed(pType->GetFuncDesc(i, &pMethod));
        // oVft is a byte offset and the slot an index: with 8-byte pointers, 56 is slot 7.
        EXPECT_EQ(pMethod->oVft % sizeof(void*), 0U);
        strMethods += Format(L"%d:%d:%s", int(pMethod->oVft / sizeof(void*)), pMethod->memid,
                             NameOf(pType, pMethod->memid).c_str());
        // Adds one question mark for each optional parameter, so Transcode? has one.
        for (int n = 0; n < pMethod->cParams; ++n)
            strMethods += pMethod->lprgelemdescParam[n].paramdesc.wParamFlags & PARAMFLAG_FOPT ? L"?" : L"";
        strMethods += L" ";
        pType->ReleaseFuncDesc(pMethod);
    }
    return strMethods;
}

class TypeLibrary : public Test {
protected:
    TypeLibrary()
    {
        // REGKIND_NONE reads the library from the file without registering it.
        ThrowIfFailed(LoadTypeLibEx(PathOfBuilt(L"QTranscoder.dll").c_str(), REGKIND_NONE, m_pLibrary.Put()));
    }

    CComPtr<ITypeInfo> Type(UINT nIndex) const
    {
        CComPtr<ITypeInfo> pType;
        ThrowIfFailed(m_pLibrary->GetTypeInfo(nIndex, pType.Put()));
        return pType;
    }

    CComPtr<ITypeLib> m_pLibrary;
};

TEST_F(TypeLibrary, HoldsTwelveTypesInOrder)
{
    TLIBATTR* pAttributes = nullptr;
    ASSERT_EQ(m_pLibrary->GetLibAttr(&pAttributes), S_OK);
    EXPECT_EQ(GuidToString(pAttributes->guid), L"{D5B081BC-6888-4AEE-BED4-803E43D43038}");
    EXPECT_EQ(pAttributes->lcid, 0x0409U);
    EXPECT_EQ(pAttributes->syskind, sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32);
    m_pLibrary->ReleaseTLibAttr(pAttributes);

    CTexts types;
    for (UINT i = 0; i < m_pLibrary->GetTypeInfoCount(); ++i) {
        // The enumerations have no GUID and appear by name alone; the other types carry theirs.
        const GUID guid = AttributesOf(Type(i)).guid;
        types.push_back(NameOf(Type(i)) + (guid == GUID_NULL ? L"" : GuidToString(guid)));
    }
    EXPECT_EQ(types,
              (CTexts{L"EQTranscodeOutType", L"EQTranscodeOutFormat", L"EQTranscodeFormatInfo", L"EQTranscodeEvent",
                      L"EQTranscodeResult", L"EQTranscodeState", L"QTranscoder{30007B70-76CC-4CAB-A2C6-B3B3A9B52086}",
                      L"IQTranscoder{3DD14988-C132-4E2A-B675-D58CE3A8051B}",
                      L"IQTranscodeItem{DE293548-BF12-4DF9-9051-C2B76FAF3239}",
                      L"QTranscodeItem{3F984869-F2A6-44DA-8930-37E666E4FC5E}",
                      L"IQTranscodeItemInt{3539A4CA-5B57-431F-8535-B1E765508994}",
                      L"QTranscodeConstants{C5E8CF4F-8E29-43A3-9429-BD429D952CF3}"}));
    // The constants stand in the order of their names, not of their values, which would put -1
    // first.
    EXPECT_THAT(ConstantsOf(Type(4), VT_I4),
                ElementsAre(L"EQTranscodeResult_Aborted=1", L"EQTranscodeResult_Completed=0",
                            L"EQTranscodeResult_NotSupported=-1"));
}

TEST_F(TypeLibrary, HoldsTheServersStringConstants)
{
// Turns each entry of the list into NAME=TEXT: the stringised name and the text, which has to be a
// literal, are joined by the compiler. The trailing comma separates the entries in the initialiser
// list.
#define EXPECTED_CONSTANT(name, text) FromMultiByte(#name "=" text),
    const CTexts expected = {QTRANSCODE_CONSTANTS(EXPECTED_CONSTANT)};
    EXPECT_THAT(expected, SizeIs(23));
    EXPECT_EQ(AttributesOf(Type(11)).typekind, TKIND_MODULE);
    EXPECT_EQ(ConstantsOf(Type(11), VT_BSTR), expected);

    // Windows finds a name by the hash that stands before it in the file. Wine does not, so it would not notice.
    const std::string strFile = ReadFileBytes(PathOfBuilt(L"generated\\QTranscoder.tlb"));
    for (const std::wstring& strConstant : expected) {
        const std::string strName = ToMultiByte(strConstant.substr(0, strConstant.find(L'=')));
        // The file keeps the low 16 bits, low byte first: a hash ending in 1234 hex is sought as
        // 34 12, followed by the name.
        const ULONG nHash = LHashValOfNameSysA(SYS_WIN32, 0x0409, strName.c_str());
        EXPECT_NE(strFile.find(std::string{char(nHash), char(nHash >> 8)} + strName), std::string::npos) << strName;
    }
}

TEST_F(TypeLibrary, TheSourceInterfaceIsTheEventComponents)
{
    // Ends the test here if there is no index 1 to ask for below.
    ASSERT_EQ(AttributesOf(Type(6)).cImplTypes, 2);
    EXPECT_EQ(NameOf(InterfaceOf(Type(6), 0)), L"IQTranscoder");
    int nFlags = 0;
    Type(6)->GetImplTypeFlags(1, &nFlags);
    // The source flag marks an interface that the class calls and does not implement; the default
    // flag makes it the one that scripts listen to.
    EXPECT_EQ(nFlags, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);

    const auto pSource = InterfaceOf(Type(6), 1);
    EXPECT_EQ(GuidToString(AttributesOf(pSource).guid), L"{2AFE407D-459D-4668-AA10-D2A567941E34}");
    CComPtr<ITypeLib> pHome;
    UINT nIndex = 0;
    ASSERT_EQ(pSource->GetContainingTypeLib(pHome.Put(), &nIndex), S_OK);
    // The interface lives in another library and is referred to, not copied into this one.
    EXPECT_NE(pHome.Get(), m_pLibrary.Get());
}

TEST_F(TypeLibrary, MethodsHaveTheirSlotsAndIds)
{
    // A dual interface has three slots of IUnknown and four of IDispatch ahead of its own, so its
    // methods begin at 7.
    EXPECT_EQ(MethodsOf(InterfaceOf(Type(7), -1)),
              L"7:1:Init 8:2:GetItem 9:3:IsSupported 10:4:Transcode? 11:5:Pause 12:6:Continue 13:7:Abort "
              L"14:8:GetState 15:9:GetInputFileInfo 16:10:GetOutputFormatInfo ");
    EXPECT_EQ(MethodsOf(InterfaceOf(Type(8), -1)),
              L"7:1:Init? 8:2:SetVideoParams 9:3:SetAudioParams? 10:4:SetImageParams ");
    // This interface is read directly, without the -1, and begins at 3, right after IUnknown. The
    // getter and setter of a property share an id, as slots 3 and 4 do.
    EXPECT_EQ(MethodsOf(Type(10)),
              L"3:1:InFile 4:1:InFile 5:2:OutFile 6:2:OutFile 7:3:Format 8:3:Format 9:4:QCProductCode "
              L"10:4:QCProductCode 11:5:IsInited 12:6:Copy 13:7:GetWorkTarget 14:8:SetVideoParams 15:9:GetVideoParams "
              L"16:10:SetAudioParams? 17:11:GetAudioParams 18:12:SetImageParams 19:13:GetImageParams 20:14:IsAVC "
              L"21:15:AudioStreams 22:16:SaveXML 23:17:LoadXML 24:18:GetOutType ");
    // The last slot is 24, counted from 0, which makes 25.
    EXPECT_EQ(AttributesOf(Type(10)).cbSizeVft, 25 * sizeof(void*));
}

TEST_F(TypeLibrary, TheOutsideComponentsMethodsHaveTheirSlots)
{
    const auto methods = [](REFGUID libid, REFIID iid) {
        return MethodsOf(InterfaceOf(CTypeInfoHolder(iid, libid, 1, 0).Get(), -1));
    };
    // The slot numbers at the end would shift if a method before them were added or lost.
    EXPECT_THAT(methods(LIBID_VUdovoZed, IID_IQItem), EndsWith(L"13:7:SetItemClass 14:8:GetProperties "));
    EXPECT_THAT(methods(LIBID_VUdovoZed, IID_IQItemProperties), EndsWith(L"10:4:GetValue 11:5:SetValue "));
    EXPECT_THAT(methods(LIBID_QEventLib, IID__QEventDispatcher),
                AllOf(StartsWith(L"7:1:RegisterListener 8:2:UnregisterListener "), EndsWith(L"13:7:DeliverEvent ")));
}

// The proxy that such a host gets is built from the type library.
TEST_F(TypeLibrary, ASingleThreadedHostCallsAndListensThroughProxies)
{
    // QTranscoder is registered as Free, so an object created from a single-threaded apartment
    // lives outside it and is reached through a proxy.
    const CComApartment apartment(COINIT_APARTMENTTHREADED);
    const CScratchDirectory directory;
    const auto pTranscoder = CComPtr<IQTranscoder>::Create(CLSID_QTranscoder);
    const CEventRecorder recorder(pTranscoder);
    const std::wstring strInput = directory.Write(L"in.txt");
    pTranscoder.Check(pTranscoder->Init(MakeJob(strInput, directory / L"out.png", EQTranscodeOutFormat_PNG)));

    // A text file is not supported as input, and the run still raises two events.
    EXPECT_EQ(RunTranscode(pTranscoder), EQTranscodeResult_NotSupported);
    const auto events = recorder.GetEvents();
    ASSERT_THAT(events, SizeIs(2));
    // The events arrive on the thread that owns the apartment, not on one of the transcoder's.
    EXPECT_EQ(events[0].nThreadId, GetCurrentThreadId());
    EXPECT_EQ(ToString(_bstr_t(events[1].Get(L"InFile"))), strInput);
}

} // namespace
