/*
 * Drives a transcode item through its COM interfaces and compares its state, read as one text:
 * input path, output path, format, product code, size, frame rate, bit rate and audio streams. A
 * dash stands for a null string, nothing for an empty one. CHookedItem is a copy source that can
 * fail or start another copy halfway. The WorkTarget tests point TMP at a scratch directory, so
 * the names chosen there depend on the files and items of the test.
 */
#include "qtranscoder/QTranscodeItem.h"
#include "tests/windows/com/ItemFixture.h"
#include "tests/windows/support/Files.h"

#include <future>
#include <thread>

using namespace testing;

namespace {

using Item = CItemFixture;

TEST_F(Item, IsInitialisedOnceBothPathsHaveText)
{
    EXPECT_EQ(StateOf(m_pItem), L"-|-|0|-|0x0 0 0 1");
    const std::tuple<const wchar_t*, const wchar_t*, VARIANT_BOOL> cases[] = {
        {L"a", L"b", VARIANT_TRUE}, {nullptr, L"b", VARIANT_FALSE}, {L"a", L"", VARIANT_FALSE}};
    for (const auto& [pszIn, pszOut, bInited] : cases) {
        m_pItem->put_InFile(_bstr_t(pszIn));
        m_pItem->put_OutFile(_bstr_t(pszOut));
        EXPECT_EQ(m_pItem.Read(&IQTranscodeItemInt::IsInited), bInited);
    }
    // The false hands the BSTR over without a copy. Of its three characters the state shows just
    // the one before the NUL; the empty output path is left from the last round.
    m_pItem->put_InFile(_bstr_t(SysAllocStringLen(L"a\0b", 3), false));
    EXPECT_EQ(StateOf(m_pItem), L"a||0|-|0x0 0 0 1");
}

TEST_F(Item, InitAppliesThePresetOrRefusesAMissingProductCode)
{
    _bstr_t strCode(L"new");
    _variant_t byReference;
    // Points at the BSTR of strCode without owning it, so strCode has to outlive it.
    byReference.vt = VT_BSTR | VT_BYREF;
    byReference.pbstrVal = &strCode.GetBSTR();

    const _variant_t code(strCode);
    const _variant_t nullCode{_bstr_t()};
    const _variant_t number(5L);
    const _variant_t missing = MissingArgument();
    // Each item starts with 10x20 2.5 30 4. A taken Init replaces these by the format's values,
    // for 15 zeros and one stream. A refused one leaves them, but has already stored the paths and
    // the format and emptied the product code. A null BSTR passes as a code (19); a number (21) or
    // a missing argument (7) does not.
    const std::tuple<ULONG, const VARIANT*, VARIANT_BOOL, const wchar_t*> cases[] = {
        {4, &code, VARIANT_TRUE, L"a|b|4|new|320x240 30 768000 1"},
        {13, &number, VARIANT_TRUE, L"a|b|13||0x0 0 128000 1"},
        {15, &missing, VARIANT_TRUE, L"a|b|15||0x0 0 0 1"},
        {4000000000, &missing, VARIANT_TRUE, L"a|b|4000000000||0x0 0 0 1"},
        {22, &code, VARIANT_TRUE, L"a|b|22|new|0x0 0 0 1"},
        {19, &nullCode, VARIANT_TRUE, L"a|b|19|-|0x0 0 0 1"},
        {7, &missing, VARIANT_FALSE, L"a|b|7||10x20 2.5 30 4"},
        {21, &number, VARIANT_FALSE, L"a|b|21||10x20 2.5 30 4"},
        {24, &byReference, VARIANT_FALSE, L"a|b|24||10x20 2.5 30 4"},
    };
    for (const auto& [nFormat, pCode, bTaken, pszState] : cases) {
        const auto pItem = FilledItem(1);
        EXPECT_EQ(pItem.As<IQTranscodeItem>()->Init(_bstr_t(L"a"), _bstr_t(L"b"), nFormat, *pCode, &m_bResult), S_OK);
        EXPECT_EQ(m_bResult, bTaken) << nFormat;
        EXPECT_EQ(StateOf(pItem), pszState);
    }
}

TEST_F(Item, ClassifiesEveryFormat)
{
    std::string strTypes;
    std::vector<ULONG> avcFormats;
    for (ULONG nFormat = 0; nFormat <= 25; ++nFormat) {
        m_pItem->put_Format(nFormat);
        strTypes += std::to_string(m_pItem.Read(&IQTranscodeItemInt::GetOutType));
        if (m_pItem.Read(&IQTranscodeItemInt::IsAVC) == VARIANT_TRUE)
            avcFormats.push_back(nFormat);
    }
    // One digit for each format, starting at 0: 1 to 10 give type 1, 11 to 14 and 22 to 24 type 2,
    // 15 to 21 type 3, and the ends 0 and 25 type 0.
    EXPECT_EQ(strTypes, "01111111111222233333332220");
    EXPECT_THAT(avcFormats, ElementsAre(3, 4, 5, 10));
}

TEST_F(Item, SettersShareTheSizeAndTheBitRateAndTakeOnlyWholeStreamCounts)
{
    m_pItem->SetVideoParams(320, 240, 15, 384000, &m_bResult);
    m_pItem->SetImageParams(640, 480, &m_bResult);
    // A bit rate of 0 leaves the 384000 of the video call in place. The short -1 keeps its sign
    // when widened, which gives 4294967295 as unsigned.
    m_pItem->SetAudioParams(0, _variant_t(short{-1}), &m_bResult);
    EXPECT_EQ(StateOf(m_pItem), L"-|-|0|-|640x480 15 384000 4294967295");

    // The count is 0 after the first round, and neither 2.0 nor the text 2 raises it to two, yet
    // each call succeeds and sets the bit rate.
    for (const _variant_t& streams : {_variant_t(0L), _variant_t(2.0), _variant_t(L"2"), MissingArgument()}) {
        m_bResult = VARIANT_FALSE;
        m_pItem->SetAudioParams(64000, streams, &m_bResult);
        EXPECT_EQ(m_bResult, VARIANT_TRUE);
        EXPECT_EQ(StateOf(m_pItem), L"-|-|0|-|640x480 15 64000 0");
    }
}

TEST_F(Item, ANullOutPointerFailsAfterTheWorkAndWritesNothing)
{
    const SErrorRecord record = RecordOfCall(m_pItem->SetImageParams(1, 2, nullptr));
    EXPECT_EQ(record.First().nCode, EKError_Unhandled);
    EXPECT_EQ(record.First().strFunction, L"CQTranscodeItem::SetImageParams");
    EXPECT_EQ(StateOf(m_pItem), L"-|-|0|-|1x2 0 0 1");

    ULONG nWidth = 99;
    EXPECT_EQ(m_pItem->GetImageParams(&nWidth, nullptr), E_KLIB_EXCEPTION);
    // The 99 shows that both pointers are checked before either value is written.
    EXPECT_EQ(nWidth, 99U);
    CComPtr<IErrorInfo> pInfo;
    ASSERT_EQ(GetErrorInfo(0, pInfo.Put()), S_OK);
    EXPECT_TRUE(pInfo.Read(&IErrorInfo::GetGUID) == IID_IQTranscodeItem);
    EXPECT_STREQ(pInfo.Read(&IErrorInfo::GetSource), L"QTranscoder.QTranscodeItem.1");
}

TEST_F(Item, LateBoundCallsReachThePublicMethodsInAnyLanguage)
{
    constexpr LCID kGerman = 0x0407;
    const auto pDispatch = m_pItem.As<IDispatch>();
    DISPID id = 0;
    const auto find = [&](std::wstring strName) {
        wchar_t* pszName = strName.data();
        return pDispatch->GetIDsOfNames(IID_NULL, &pszName, 1, kGerman, &id);
    };
    EXPECT_EQ(find(L"SaveXML"), DISP_E_UNKNOWNNAME);
    ASSERT_EQ(find(L"setvideoparams"), S_OK);

    _variant_t values[] = {4L, 3.5, 2L, 1L}; // the last argument first
    // The 1 and 2 become width and height, 3.5 the frame rate and 4 the bit rate. The result flag
    // is not passed; it comes back as the return value.
    DISPPARAMS arguments{values, nullptr, std::size(values), 0};
    _variant_t result;
    EXPECT_EQ(pDispatch->Invoke(id, IID_NULL, kGerman, DISPATCH_METHOD, &arguments, &result, nullptr, nullptr), S_OK);
    EXPECT_TRUE(result == _variant_t(true));
    EXPECT_EQ(StateOf(m_pItem), L"-|-|0|-|1x2 3.5 4 1");
}

TEST_F(Item, CopyTakesOnlyTheParametersOfTheSourcesOutputType)
{
    // The target starts as 7x7 7 7 1. Format 1 brings all parameters of the source, 11 just the
    // bit rate and streams, 15 just the size, and 0 none. Paths, format and product code come over
    // each time.
    const std::pair<ULONG, const wchar_t*> cases[] = {
        {1, L"in|out|1|code|10x20 2.5 30 4"},
        {11, L"in|out|11|code|7x7 7 30 4"},
        {15, L"in|out|15|code|10x20 7 7 1"},
        {0, L"in|out|0|code|7x7 7 7 1"},
    };
    for (const auto& [nFormat, pszState] : cases) {
        const auto pItem = NewItem();
        pItem->SetVideoParams(7, 7, 7, 7, &m_bResult);
        EXPECT_EQ(pItem->Copy(FilledItem(nFormat).As<IQTranscodeItem>()), S_OK);
        EXPECT_EQ(pItem->Copy(pItem.As<IQTranscodeItem>()), S_OK);
        EXPECT_EQ(StateOf(pItem), pszState);
    }
}

// A source that runs a hook when it is asked for its format.
class CHookedItem : public CQTranscodeItem {
public:
    explicit CHookedItem(std::function<HRESULT()> hook) : m_Hook(std::move(hook)) {}

    STDMETHODIMP get_Format(ULONG* pRetval) override
    {
        // The format is written before the hook runs, so the caller's variable is filled even when
        // the hook fails.
        CQTranscodeItem::get_Format(pRetval);
        return m_Hook();
    }

private:
    std::function<HRESULT()> m_Hook;
};

TEST_F(Item, AFailedCopyKeepsWhatItHadReadAndNoMore)
{
    const auto pItem = FilledItem(1);
    const SErrorRecord record = RecordOfCall(pItem->Copy(nullptr));
    EXPECT_THAT(record.Codes(), ElementsAre(E_POINTER, EKError_StackTrace));
    EXPECT_EQ(record.Functions().back(), L"CQTranscodeItem::Copy");
    EXPECT_EQ(StateOf(pItem), L"in|out|1|code|10x20 2.5 30 4");

    const auto pSource = CComObject<CHookedItem>::Create([] { return E_ABORT; });
    EXPECT_EQ(RecordOfCall(pItem->Copy(pSource)).First().nCode, E_ABORT);
    // The paths are stored before the format is asked for, so the source's null paths have arrived
    // while the rest is still the target's own.
    EXPECT_EQ(StateOf(pItem), L"-|-|1|code|10x20 2.5 30 4");
}

TEST_F(Item, TwoItemsCanBeCopiedIntoEachOtherAtOnce)
{
    CComPtr<CComObject<CHookedItem>> pOther;
    std::future<HRESULT> copyBack;
    pOther = CComObject<CHookedItem>::Create([&] {
        // The copy back runs on another thread inside the first copy. If Copy held its item's lock
        // while reading the source, each thread would wait for the other; the time limit turns
        // that into a failed test instead of a hang.
        copyBack = std::async(std::launch::async, [&] { return pOther->Copy(m_pItem.As<IQTranscodeItem>()); });
        return copyBack.wait_for(std::chrono::minutes(1)) == std::future_status::ready ? S_OK : E_PENDING;
    });
    EXPECT_EQ(m_pItem->Copy(pOther), S_OK);
    EXPECT_EQ(copyBack.get(), S_OK);
}

// Points TMP at a scratch directory for the length of a test. The former value is a member
// initialiser, so it is read before the constructor body changes the variable, and the destructor
// body restores it before m_Temp goes.
class WorkTarget : public CItemFixture {
protected:
    WorkTarget() { SetEnvironmentVariableW(L"TMP", m_Temp.GetPath().c_str()); }
    ~WorkTarget() override { SetEnvironmentVariableW(L"TMP", m_strFormerTemp.c_str()); }

    static CItemPtr ItemFor(const std::wstring& strOutFile)
    {
        return MakeJob(L"in", strOutFile, 0).As<IQTranscodeItemInt>();
    }
    static std::wstring TargetOf(const CItemPtr& pItem)
    {
        return ToString(pItem.Read(&IQTranscodeItemInt::GetWorkTarget));
    }

    std::wstring m_strFormerTemp = ToString(_wgetenv(L"TMP"));
    CScratchDirectory m_Temp;
};

TEST_F(WorkTarget, AvoidsFilesAndOtherItemsAndCreatesNothing)
{
    m_Temp.Write(L"a[1].mp4");
    auto pFirst = ItemFor(L"C:\\one\\a.mp4");
    const auto pSecond = ItemFor(L"C:\\two\\A.MP4");
    EXPECT_EQ(TargetOf(pFirst), m_Temp / L"a.mp4");
    // Case does not count, so the first item's a.mp4 blocks A.MP4. The number 1 is taken by the
    // file, which leaves 2.
    EXPECT_EQ(TargetOf(pSecond), m_Temp / L"A[2].MP4");
    EXPECT_THAT(m_Temp.List(), ElementsAre(L"a[1].mp4"));

    pFirst.Reset();
    EXPECT_EQ(TargetOf(ItemFor(L"a.mp4")), m_Temp / L"a.mp4");
}

TEST_F(WorkTarget, NamesThatAreCutToTheSameTextStayApart)
{
    // The digit that tells the names apart is cut away. Both results have 255 characters: 250 + 1
    // + 4, and 247 + 1 + 3 + 4 once the number needs room.
    const auto pFirst = ItemFor(std::wstring(300, L'x') + L"1.mp4");
    EXPECT_EQ(TargetOf(pFirst), m_Temp / (std::wstring(250, L'x') + L"~.mp4"));
    EXPECT_EQ(TargetOf(ItemFor(std::wstring(300, L'x') + L"2.mp4")), m_Temp / (std::wstring(247, L'x') + L"~[1].mp4"));
}

// The child process runs this test again from its start, in the parent's directory and while the parent holds its item.
TEST_F(WorkTarget, IsReservedAgainstOtherProcesses)
{
    // Found in the child alone, which inherits it and then works in the parent's directory instead
    // of its own.
    if (const wchar_t* pszParentsTemp = _wgetenv(L"PARENTS_TEMP"))
        SetEnvironmentVariableW(L"TMP", pszParentsTemp);
    SetEnvironmentVariableW(L"PARENTS_TEMP", m_Temp.GetPath().c_str());

    const auto pItem = ItemFor(L"a.mp4");
    const std::wstring strTarget = TargetOf(pItem);
    // The parent still holds a.mp4 through pItem, so the child's item has been given a[1].mp4 and
    // the child exits with 0.
    EXPECT_EXIT(std::_Exit(strTarget.ends_with(L"\\a[1].mp4") ? 0 : 1), ExitedWithCode(0), "");
    EXPECT_EQ(strTarget, m_Temp / L"a.mp4");
}

TEST_F(WorkTarget, IsKeptUntilAPathMayHaveChanged)
{
    const _bstr_t strName(L"a.mp4");
    // The flag tells whether the step drops the target. Setting the same path again, a refused
    // Init and a failed load drop it too.
    const std::pair<std::function<void()>, bool> steps[] = {
        {[&] { m_pItem->put_OutFile(strName); }, true},
        {[&] { m_pItem->put_InFile(strName); }, true},
        {[&] { m_pItem.As<IQTranscodeItem>()->Init(strName, strName, 7, MissingArgument(), &m_bResult); }, true},
        {[&] { m_pItem->Copy(m_pItem.As<IQTranscodeItem>()); }, true},
        {[&] { m_pItem->LoadXML(_bstr_t(L"not XML"), &m_bResult); }, true},
        {[&] { m_pItem->Copy(nullptr); }, false},
        {[&] { m_pItem->put_Format(1); }, false},
        {[&] { m_pItem->put_QCProductCode(strName); }, false},
    };
    m_pItem->put_OutFile(strName);
    for (size_t i = 0; i < std::size(steps); ++i) {
        const std::wstring strBefore = TargetOf(m_pItem);
        // With the file in place a newly chosen target must differ, while a kept one has the same
        // name. The first step leads from a.mp4 to a[1].mp4.
        WriteFileBytes(strBefore, "");
        steps[i].first();
        EXPECT_EQ(TargetOf(m_pItem) != strBefore, steps[i].second) << "step " << i;
    }
}

TEST_F(WorkTarget, LiesBesideTheOutputWhenThereIsNoTemporaryDirectory)
{
    SetEnvironmentVariableW(L"TMP", (m_Temp / std::wstring(MAX_PATH, L'x')).c_str()); // too long for the system
    // The output already exists as a file, so the target beside it gets a number.
    EXPECT_EQ(TargetOf(ItemFor(m_Temp.Write(L"a.mp4"))), m_Temp / L"a[1].mp4");
}

} // namespace
