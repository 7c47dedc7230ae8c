#include "foundation/KBufHGlobal.h"
#include "foundation/KBufMalloc.h"
#include "foundation/KCOMUtilities.h"
#include "foundation/KGUID.h"
#include "foundation/KString.h"
#include "foundation/KTime.h"
#include "foundation/KVariant.h"
#include "foundation/KVersionHelper.h"
#include "platform/Guid.h"
#include "tests/windows/support/Com.h"
#include "tests/windows/support/ErrorRecord.h"
#include "tests/windows/support/LogCapture.h"

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::StartsWith;

namespace {

constexpr GUID kSampleClass = "0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9"_guid;

class CSample : public CComObjectRoot, public IUnknown {
protected:
    static HRESULT InternalQueryInterface(REFIID /*riid*/, void** /*ppv*/) { return E_NOINTERFACE; }
};

int CodeRaisedBy(const std::function<void()>& body)
{
    return RecordRaisedBy(body).First().nCode;
}

std::string Contents(CKBuf& buffer)
{
    const CKLockHolder holder(&buffer);
    return {reinterpret_cast<char*>(buffer.GetBuf()), static_cast<size_t>(buffer.GetSize())};
}

TEST(CreateObject, GivesOneReferenceOrARecordThatNamesTheClass)
{
    const CComApartment apartment;
    const SErrorRecord record =
        RecordRaisedBy([] { CKCOMUtils::CreateObject(kSampleClass, L"Lib::Sample", CLSCTX_INPROC_SERVER); });
    EXPECT_THAT(record.Codes(), ElementsAre(REGDB_E_CLASSNOTREG, 1005, 1005));
    EXPECT_EQ(record.Parameter(L"ClassID"), L"0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9");
    EXPECT_EQ(record.Parameter(L"ProgID"), L"Lib::Sample");
    EXPECT_EQ(CKGUID::GUIDToString(kSampleClass, false), L"{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}");

    const CFakeClass fake(kSampleClass, CComClassFactory::For<CSample>());
    EXPECT_EQ(CKCOMUtils::CreateObject(kSampleClass, nullptr, CLSCTX_ALL).Detach()->Release(), 0U);
}

TEST(Variant, ConvertsEveryIntegerTypeAndNoOther)
{
    VARIANT value{};
    value.llVal = static_cast<LONGLONG>(0x80000000'FFFFFFFE);
    const std::pair<VARTYPE, int64_t> integers[] = {
        {VT_I1, -2},  {VT_UI1, 0xFE},       {VT_I2, -2},           {VT_UI2, 0xFFFE},     {VT_I4, -2},
        {VT_INT, -2}, {VT_UI4, 0xFFFFFFFE}, {VT_UINT, 0xFFFFFFFE}, {VT_I8, value.llVal}, {VT_UI8, value.llVal},
    };
    for (const auto& [nType, nExpected] : integers) {
        value.vt = nType;
        EXPECT_TRUE(CKVariant::IsNumeric(value)) << nType;
        EXPECT_EQ(CKVariant::ToInt(value), nExpected) << nType;
    }
    for (const int nType : std::initializer_list<int>{VT_EMPTY, VT_R8, VT_BOOL, VT_CY, VT_I4 | VT_BYREF}) {
        value.vt = static_cast<VARTYPE>(nType);
        EXPECT_FALSE(CKVariant::IsNumeric(value)) << nType;
        EXPECT_EQ(CodeRaisedBy([&] { CKVariant::ToInt(value); }), 1010) << nType;
    }
}

TEST(Variant, TellsMissingArgumentsAndObjects)
{
    EXPECT_TRUE(CKVariant::IsMissing(_variant_t(DISP_E_PARAMNOTFOUND, VT_ERROR)));
    EXPECT_FALSE(CKVariant::IsMissing(_variant_t(E_FAIL, VT_ERROR)));
    EXPECT_FALSE(CKVariant::IsMissing(_variant_t(DISP_E_PARAMNOTFOUND, VT_I4)));
    EXPECT_TRUE(CKVariant::IsObject(_variant_t(CComPtr<IUnknown>(CComObject<CSample>::Create()).Get())));
    EXPECT_FALSE(CKVariant::IsObject(_variant_t(static_cast<IDispatch*>(nullptr))));
    EXPECT_FALSE(CKVariant::IsObject(_variant_t(L"text")));
}

TEST(Version, ComparesPartByPartAsNumbers)
{
    const std::tuple<const wchar_t*, const wchar_t*, int> cases[] = {
        {L"1.2", L"1.2.0", 0}, {L"1.10", L"1.9", 1},  {L"2", L"2.0.1", -1},
        {L"HEAD", L"1.0", -1}, {L"1..2b", L"1.2", 0}, {L"", L"0", 0},
    };
    for (const auto& [pszOne, pszOther, nOrder] : cases) {
        EXPECT_EQ(CKVersionHelper::Compare(pszOne, pszOther), nOrder) << pszOne;
        EXPECT_EQ(CKVersionHelper::Compare(pszOther, pszOne), -nOrder) << pszOne;
    }
}

TEST(String, SplitsAndConverts)
{
    EXPECT_EQ(CKStringHelper::ConvertNewlinesTo(L"a\r\nb\rc\n\n\r\r\nd", L"|"), L"a|b|c||||d");
    EXPECT_THAT(CKStringHelper::TokenizeString(L";a;,b;", L";,"), ElementsAre(L"a", L"b"));
    EXPECT_THAT(CKStringHelper::TokenizeString(L"", nullptr), ElementsAre());
    EXPECT_EQ(CodeRaisedBy([] { CKStringHelper::TokenizeString(L"a", L""); }), 1010);

    std::wstring strText = CKStringHelper::IntToHexString(-1);
    EXPECT_EQ(CKStringHelper::AppendInt(strText, -5), L"ffffffff-5");

    CKBufMalloc buffer;
    CKStringHelper::StringToMultiByte(L"\u00E9", buffer, CP_UTF8);
    EXPECT_EQ(Contents(buffer), "\xC3\xA9");
    CKStringHelper::StringToMultiByte(L"", buffer, CP_UTF8);
    EXPECT_EQ(buffer.GetSize(), 0U);
}

TEST(Time, ConvertsAndFormatsOleDates)
{
    const DATE fDate = CKTime::SystemTimeToVariantTime({2001, 2, 0, 3, 18, 0, 0, 0});
    EXPECT_EQ(fDate, 36925.75);
    EXPECT_THAT(CKTime::FormatDate(fDate, VAR_FOURDIGITYEARS), testing::HasSubstr(L"2001"));
    EXPECT_EQ(CKTime::FormatDate(1e9, 0), L"Invalid DateTime");
    EXPECT_EQ(CodeRaisedBy([] { CKTime::SystemTimeToVariantTime({2001, 13, 0, 1, 0, 0, 0, 0}); }), 2002);
}

TEST(Buffer, ASizeBeyondTheAllocatorIsOutOfMemory)
{
    // Cut to the width of a pointer, the first would be small; the allocator itself refuses the second.
    const uint64_t nWraps = sizeof(void*) == 4 ? 0x1'0000'0010 : 0x8000'0000'0000'0010;
    for (const uint64_t nSize : {nWraps, static_cast<uint64_t>(PTRDIFF_MAX)}) {
        CKBufMalloc buffer;
        buffer.Copy("kept", 4);
        EXPECT_EQ(CodeRaisedBy([&] { buffer.Realloc(nSize); }), E_OUTOFMEMORY);
        EXPECT_EQ(Contents(buffer), "kept");
        EXPECT_EQ(CodeRaisedBy([&] { buffer.Alloc(nSize); }), E_OUTOFMEMORY);
        EXPECT_EQ(buffer.GetSize(), 0U);
    }
    EXPECT_EQ(CodeRaisedBy([&] { CKBufHGlobal().Copy("x", nWraps); }), E_OUTOFMEMORY);

    const CLogCapture log;
    EXPECT_EQ(CKBufMalloc(nWraps).GetSize(), 0U);
    EXPECT_THAT(log.Text(), StartsWith(L"Exception caught in CKBufMalloc::CKBufMalloc"));
}

TEST(Buffer, GlobalMemoryIsLockedOnceAtATime)
{
    const CLogCapture log;
    {
        CKBufHGlobal buffer;
        EXPECT_EQ(CodeRaisedBy([&] { buffer.Lock(); }), 1013);
        buffer.Alloc(8);
        EXPECT_EQ(CodeRaisedBy([&] { buffer.GetBuf(); }), 2007);
        EXPECT_EQ(CodeRaisedBy([&] { buffer.Realloc(9); }), E_NOTIMPL);
        for (int i = 0; i < 3; ++i)
            buffer.Lock();
        SetLastError(ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(CodeRaisedBy([&] { buffer.Unlock(); }), 2011);
    }
    EXPECT_THAT(log.Lines(L"WARNING"), ElementsAre(StartsWith(L"Exception caught in CKBufHGlobal::~CKBufHGlobal"),
                                                   StartsWith(L"GlobalMem locking failed")));
}

TEST(Buffer, AStreamTakesOverTheGlobalMemory)
{
    CKBufHGlobal buffer;
    buffer.Copy("data", 4);
    EXPECT_EQ(Contents(buffer), "data");

    const CComPtr<IStream> pStream = buffer.DetachStream();
    EXPECT_EQ(buffer.GetSize(), 0U);
    char szRead[8] = {};
    pStream->Read(szRead, sizeof szRead, nullptr);
    EXPECT_STREQ(szRead, "data");
    EXPECT_EQ(buffer.DetachStream()->Write("more", 4, nullptr), S_OK);
}

} // namespace
