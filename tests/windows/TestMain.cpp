// The entry point of every Windows test program. It joins no COM apartment: each test chooses its own.
//
// With --every_pattern_matches, each pattern of --gtest_filter must name at least one test, so that a run that picks
// its tests by name notices a test that was renamed away from it.
#include <gmock/gmock.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <sstream>
#include <string>
#include <string_view>

namespace {

// The filter's wildcards: * for any run of characters, ? for one.
bool Matches(std::string_view strPattern, std::string_view strName)
{
    if (strPattern.empty())
        return strName.empty();
    if (strPattern.front() == '*')
        return Matches(strPattern.substr(1), strName) || (!strName.empty() && Matches(strPattern, strName.substr(1)));
    return !strName.empty() && (strPattern.front() == '?' || strPattern.front() == strName.front())
           && Matches(strPattern.substr(1), strName.substr(1));
}

// The positive patterns that match no test.
std::string FindUnmatchedPatterns()
{
    const std::string strFilter = GTEST_FLAG_GET(filter);
    const std::string strPositive = strFilter.substr(0, strFilter.find('-'));
    const testing::UnitTest& tests = *testing::UnitTest::GetInstance();
    std::istringstream patterns(strPositive);
    std::string strUnmatched;
    for (std::string strPattern; std::getline(patterns, strPattern, ':');) {
        bool bMatched = false;
        for (int nSuite = 0; nSuite < tests.total_test_suite_count() && !bMatched; ++nSuite) {
            const testing::TestSuite& suite = *tests.GetTestSuite(nSuite);
            for (int nTest = 0; nTest < suite.total_test_count() && !bMatched; ++nTest)
                bMatched = Matches(strPattern, std::string(suite.name()) + "." + suite.GetTestInfo(nTest)->name());
        }
        if (!bMatched)
            strUnmatched += " " + strPattern;
    }
    return strUnmatched;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    // The output is read on Linux, which wants no carriage returns.
    _setmode(_fileno(stdout), _O_BINARY);
    testing::InitGoogleMock(&argc, argv);

    for (int nArg = 1; nArg < argc; ++nArg) {
        if (std::wstring_view(argv[nArg]) != L"--every_pattern_matches")
            continue;
        const std::string strUnmatched = FindUnmatchedPatterns();
        if (!strUnmatched.empty()) {
            std::printf("These patterns of the filter match no test:%s\n", strUnmatched.c_str());
            return 1;
        }
    }
    return RUN_ALL_TESTS();
}
