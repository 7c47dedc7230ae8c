#include "tests/windows/support/ErrorRecord.h"
#include "foundation/KFrame.h"
#include "foundation/KVariant.h"
#include "platform/ComPtr.h"
#include "tests/windows/support/Com.h"
#include "tests/windows/support/LogCapture.h"

#include <gmock/gmock.h>

#include <cwctype>
#include <stdexcept>

using testing::ElementsAre;
using testing::StartsWith;

namespace {

constexpr CKSource kSource{L".\\Sample", L"CSample"};
constexpr CKFrame kFrame = kSource.Frame(L"Run");
constexpr HRESULT kFileNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

void ConvertDouble()
{
    CKVariant::ToInt(_variant_t(1.5));
}

CKException Caught(const std::function<void()>& body)
{
    try {
        body();
    } catch (const CKException& exception) {
        return exception;
    }
    throw std::logic_error("Nothing was raised");
}

// Replaces each number that follows the marker by "N".
std::wstring MaskNumbers(std::wstring strText, const std::wstring& strMarker)
{
    for (size_t nAt = strText.find(strMarker); nAt != std::wstring::npos; nAt = strText.find(strMarker, nAt)) {
        nAt += strMarker.size();
        strText.replace(nAt, strText.find_first_not_of(L"0123456789", nAt) - nAt, L"N");
    }
    return strText;
}

// Raises what a caller's wrapper raises for a failed COM call.
[[noreturn]] void RaiseWithErrorInfo(HRESULT hr)
{
    CComPtr<IErrorInfo> pInfo;
    GetErrorInfo(0, pInfo.Put());
    throw _com_error(hr, pInfo.Detach());
}

void CallThroughCom(const std::function<void()>& body)
{
    kSource.Guard(L"Caller", [&] { RaiseWithErrorInfo(kSource.Frame(L"Method").ComMethod({}, IID_IUnknown, body)); });
}

TEST(ErrorRecord, IsWrittenAsXmlAndAsText)
{
    const CKException exception = Caught(ConvertDouble);

    EXPECT_EQ(MaskNumbers(exception.ToXML(), L"<sourceline>"),
              L"\r\n<error>"
              L"\r\n\t<errorentry>"
              L"\r\n\t\t<description>Invalid function parameter.</description>"
              L"\r\n\t\t<errorcode>1010</errorcode>"
              L"\r\n\t\t<sourcefile>.\\KVariant</sourcefile>"
              L"\r\n\t\t<sourceline>N</sourceline>"
              L"\r\n\t\t<sourcefunction>CKVariant::ToInt</sourcefunction>"
              L"\r\n\t</errorentry>"
              L"\r\n\t<errorentry>"
              L"\r\n\t\t<description>Stacktrace.</description>"
              L"\r\n\t\t<errorcode>1005</errorcode>"
              L"\r\n\t\t<sourcefile>.\\KVariant</sourcefile>"
              L"\r\n\t\t<sourceline>N</sourceline>"
              L"\r\n\t\t<sourcefunction>CKVariant::ToInt</sourcefunction>"
              L"\r\n\t</errorentry>"
              L"\r\n</error>");
    EXPECT_EQ(MaskNumbers(exception.GetDescription(), L"("),
              L"Invalid function parameter.\n\terrorcode:\t1010\n\nStack trace:"
              L"\n\t.\\KVariant(N) : CKVariant::ToInt\n\t.\\KVariant(N) : CKVariant::ToInt\n");
}

TEST(ErrorRecord, SurvivesComBoundaries)
{
    const CComApartment apartment;
    const CKException original = Caught(ConvertDouble).With(L"File", L" <a & \"b\"> &amp; \u00E9\r\n");

    const CKException rebuilt =
        Caught([&] { CallThroughCom([&] { CallThroughCom([&] { throw CKException(original); }); }); });

    const SErrorRecord record = RecordOf(rebuilt);
    ASSERT_THAT(record.Functions(), ElementsAre(L"CKVariant::ToInt", L"CKVariant::ToInt", L"CSample::Method",
                                                L"CSample::Caller", L"CSample::Method", L"CSample::Caller"));
    EXPECT_EQ(record.entries[0], RecordOf(original).entries[0]);
    EXPECT_EQ(record.entries[1], RecordOf(original).entries[1]);
    EXPECT_EQ(record.entries[2].strDescription, L"Stacktrace.");
    EXPECT_EQ(record.entries[3].strDescription, L"");
    EXPECT_EQ(rebuilt.ToString(EKDescribe_AllEntries), original.ToString(EKDescribe_AllEntries));
    EXPECT_THAT(rebuilt.GetStackTrace(), testing::EndsWith(original.GetStackTrace().substr(wcslen(L"Stack trace:"))));
}

TEST(ErrorRecord, DescribesWhatTheFlagsAskFor)
{
    CKException exception(L"50% done", kFileNotFound, L"f", 1, L"g");
    EXPECT_EQ(exception.GetHResult(), kFileNotFound);
    exception.AddTrace(L"Second.", 2008, L"f", 1, L"g");
    exception.AddEntry(L"Stacktrace.", EKError_StackTrace);
    exception.AddParameter(L"my <file> & path", 255, true);
    exception.AddParameter(L"Count", -3);

    const std::wstring strParameters = L"\tmyfile>path:\t0xFF\n\tCount:\t-3\n";
    EXPECT_EQ(exception.GetHResult(), E_FAIL);
    EXPECT_EQ(exception.ToString(0), L"Second.\n" + strParameters);
    EXPECT_EQ(exception.ToString(EKDescribe_AllEntries | EKDescribe_ErrorCodes),
              L"Second.\n\terrorcode:\t2008\n" + strParameters + L"50%% done\n\terrorcode:\t-2147024894\n");
    EXPECT_EQ(exception.GetStackTrace(),
              L"Stack trace:\n\tUnknown file(Unknown line) : Unknown function\n\tf(1) : g\n");
}

TEST(ErrorRecord, WithoutARealEntryTakesNoParameterAndHasNoResult)
{
    CKException exception(L"", EKError_StackTrace, L"f", 1, L"g");
    exception.FromXML(L"<error><errorentry><description>no code</description></errorentry>"
                      L"<errorentry><errorcode>1005</errorcode></errorentry></error>");
    exception.AddParameter(L"File", L"x");

    EXPECT_EQ(exception.GetHResult(), S_OK);
    EXPECT_EQ(RecordOf(exception).Parameter(L"File"), L"<missing>");
}

TEST(ErrorRecord, UsesTheSystemsTextWithoutItsLineBreak)
{
    const std::wstring strText = CKException::FormatErrorMessage(ERROR_FILE_NOT_FOUND);
    EXPECT_THAT(strText, testing::HasSubstr(L"found"));
    EXPECT_FALSE(std::iswspace(strText.back()));
    EXPECT_EQ(CKException::FormatErrorMessage(ERROR_FILE_NOT_FOUND, MAKELANGID(0x3F0, 1)), strText);
    EXPECT_EQ(CKException::FormatErrorMessage(-1), L"Unable to format error message from error number -1");
}

TEST(CatchRule, ConvertsWhateverIsThrown)
{
    const struct {
        std::function<void()> body;
        std::vector<int> codes;
        std::wstring strDescription;
    } cases[] = {
        {[] { throw std::runtime_error("why"); }, {1002}, L"std exception caught: why"},
        {[] { throw "why"; }, {1003}, L"char* exception caught: why"},
        {[] { throw L"why"; }, {1004}, L"wchar_t* exception caught: why"},
        {[] { Out<int>(nullptr); }, {1001}, L"Unhandled exception caught (Possibly caused by access violation)"},
        {[] { ThrowComError(kFileNotFound); }, {kFileNotFound, 1005}, CKException::FormatErrorMessage(kFileNotFound)},
        {[] { ThrowComError(static_cast<HRESULT>(0x8FFF1234)); },
         {static_cast<int>(0x8FFF1234), 1005},
         L"Unknown error 0x8FFF1234"},
        {[] { ThrowComError(E_KLIB_EXCEPTION); }, {1005}, L""},
    };
    for (const auto& row : cases) {
        const SErrorRecord record = RecordRaisedBy([&] { kFrame.Guard(row.body); });
        ASSERT_EQ(record.Codes(), row.codes) << record;
        EXPECT_EQ(record.First().strDescription, row.strDescription);
        EXPECT_EQ(record.entries.back().strFunction, L"CSample::Run");
        EXPECT_EQ(record.entries.back().strFile, L".\\Sample");
    }
}

TEST(CatchRule, TakesTheTextAndSourceOfAForeignComError)
{
    const CComApartment apartment;
    CComPtr<ICreateErrorInfo> pInfo;
    ASSERT_EQ(CreateErrorInfo(pInfo.Put()), S_OK);
    pInfo->SetDescription(_bstr_t(L"Out of tape"));
    pInfo->SetSource(_bstr_t(L"Other.Class"));
    SetErrorInfo(0, pInfo.As<IErrorInfo>());

    EXPECT_EQ(RecordRaisedBy([] { kFrame.Guard([] { RaiseWithErrorInfo(E_ABORT); }); }).First(),
              (SErrorEntry{E_ABORT, L"Out of tape", L"Other.Class", L"", {}}));
}

TEST(CatchRule, LogsTheFailureOfADestructorOrAnOptionalStep)
{
    const CLogCapture log;
    kFrame.Shield(ConvertDouble);
    EXPECT_FALSE(kFrame.TryLogged(ConvertDouble, L"Going on without."));

    EXPECT_THAT(log.Lines(L"WARNING"),
                ElementsAre(StartsWith(L"Exception caught in CSample::Run (.\\Sample : "),
                            StartsWith(L"Invalid function parameter.\n\terrorcode:\t1010\nStack trace:")));
    EXPECT_THAT(log.Lines(L"DEBUG"), ElementsAre(testing::HasSubstr(L"\tInfo:\tGoing on without.")));
}

} // namespace
