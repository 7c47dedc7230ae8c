/*
 * Saves items to XML, loads texts into items and compares what arrives, from awkward characters
 * and numbers to texts that must be refused. ItemXml supplies Load, which leaves the success flag
 * in m_bResult, and GetFramerate, which reads the double itself and not its text. A load builds on
 * the state the item already has, so the tests that expect values to survive start from a filled
 * item.
 */
#include "tests/windows/com/ItemFixture.h"
#include "tests/windows/support/Files.h"

#include <clocale>
#include <cmath>

using namespace testing;

namespace {

class ItemXml : public CItemFixture {
protected:
    HRESULT Load(const std::wstring& strXML) { return m_pItem->LoadXML(_bstr_t(strXML.c_str()), &m_bResult); }

    double GetFramerate() const
    {
        ULONG nOther = 0;
        double fFramerate = 0;
        m_pItem->GetVideoParams(&nOther, &nOther, &fFramerate, &nOther);
        return fFramerate;
    }
};

TEST_F(ItemXml, ANewItemWritesAllNineAttributesInOrder)
{
    EXPECT_THAT(ToString(m_pItem.Read(&IQTranscodeItemInt::SaveXML)),
                StartsWith(LR"(<item infile="" outfile="" format="0" productcode="" width="0" height="0" )"
                           LR"(framerate="0" bitrate="0" audiostreams="1"/>)"));
}

TEST_F(ItemXml, EveryValueComesBack)
{
    const auto pSource = FilledItem(4294967295);
    pSource->put_InFile(_bstr_t(L"C:\\<\u6620\u753B> & \"Zo\u00EB's\" \U0001F3AC.avi"));
    // Markup inside a value must come back as text and not be mistaken for a document type, which
    // LoadXML refuses.
    pSource->put_QCProductCode(_bstr_t(L"<!DOCTYPE x>"));
    EXPECT_EQ(Load(ToString(pSource.Read(&IQTranscodeItemInt::SaveXML))), S_OK);
    EXPECT_EQ(m_bResult, VARIANT_TRUE);
    EXPECT_EQ(StateOf(m_pItem), StateOf(pSource));
}

TEST_F(ItemXml, TheFrameRateComesBackExactlyWhereTheDecimalMarkIsAComma)
{
    const LCID nLocale = GetThreadLocale();
    // The thread locale and the C runtime's locale are separate settings that number conversions
    // may follow, so both are switched to a decimal comma.
    ASSERT_TRUE(SetThreadLocale(0x0407));
    ASSERT_TRUE(std::setlocale(LC_ALL, "German"));
    for (const double fFramerate : {30000.0 / 1001, 29.97, -1e-7, 1e300}) {
        const auto pSource = NewItem();
        pSource->SetVideoParams(0, 0, fFramerate, 0, &m_bResult);
        const std::wstring strXML = ToString(pSource.Read(&IQTranscodeItemInt::SaveXML));
        EXPECT_THAT(strXML, Not(HasSubstr(L",")));
        EXPECT_EQ(Load(strXML), S_OK);
        EXPECT_EQ(GetFramerate(), fFramerate);
    }
    std::setlocale(LC_ALL, "C");
    SetThreadLocale(nLocale);
}

TEST_F(ItemXml, NumbersAreReadAsFarAsTheyGo)
{
    // Reading stops at the first character that does not fit, so 1e999 is 1 as an integer. There
    // -1 wraps to 4294967295, but 99999999999 is held at the maximum, where wrapping would give
    // 1215752191. Text without a number stores 0, as abc does over the 12 of the round before.
    const std::tuple<std::wstring, ULONG, double> cases[] = {
        {L"12abc", 12, 12},      {L"abc", 0, 0},     {L" +7.5", 7, 7.5},
        {L"-1", 4294967295, -1}, {L"29,97", 29, 29}, {L"99999999999", 4294967295, 99999999999},
        {L"1e999", 1, HUGE_VAL}, {L"1e-999", 1, 0},  {L"", 0, 0},
        {L"+-1", 0, 0},
    };
    for (const auto& [strText, nFormat, fFramerate] : cases) {
        EXPECT_EQ(Load(Format(L"<item format='%s' framerate='%s'/>", strText.c_str(), strText.c_str())), S_OK);
        EXPECT_EQ(m_pItem.Read(&IQTranscodeItemInt::get_Format), nFormat) << strText;
        EXPECT_EQ(GetFramerate(), fFramerate) << strText;
    }
}

TEST_F(ItemXml, AbsentAttributesChangeNothing)
{
    m_pItem = FilledItem(1);
    // Names are matched with their case, so OutFile is ignored like the unknown name, and a nested
    // item is not read.
    EXPECT_EQ(Load(L"<item infile='new' OutFile='x' other='y'><item width='5'/></item>"), S_OK);
    EXPECT_EQ(StateOf(m_pItem), L"new|out|1|code|10x20 2.5 30 4");
}

TEST_F(ItemXml, OtherTextsAndDocumentTypesAreRefusedAndChangeNothing)
{
    const CScratchDirectory directory;
    // Were this file loaded, its default would give the item an infile that the text itself does
    // not contain.
    const std::wstring strDtd = directory.Write(L"secret.dtd", "<!ATTLIST item infile CDATA 'secret'>");
    const std::pair<std::wstring, int> cases[] = {
        {L"", EKError_InvalidStringFormat},
        {L"<item infile='new'", EKError_InvalidStringFormat},
        {L"<job><item infile='new'/></job>", E_POINTER},
        {L"<!DOCTYPE item SYSTEM '" + strDtd + L"'><item/>", EKError_InvalidStringFormat},
        {L"<!DOCTYPE item [<!ENTITY e 'new'>]><item infile='&e;'/>", EKError_InvalidStringFormat},
    };
    m_pItem = FilledItem(1);
    for (const auto& [strXML, nCode] : cases) {
        // Set to true so that the false written by a failing load can be seen.
        m_bResult = VARIANT_TRUE;
        EXPECT_THAT(RecordOfCall(Load(strXML)).Codes(), ElementsAre(nCode, EKError_StackTrace)) << strXML;
        EXPECT_EQ(m_bResult, VARIANT_FALSE);
    }
    EXPECT_EQ(RecordOfCall(m_pItem->LoadXML(nullptr, &m_bResult)).First().strDescription, L"Invalid string format.");
    EXPECT_EQ(StateOf(m_pItem), L"in|out|1|code|10x20 2.5 30 4");
}

} // namespace
