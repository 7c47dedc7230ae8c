// What scripts/wine-run promises, at both widths.
#include "tests/acceptance/support/Command.h"
#include "tests/acceptance/support/Files.h"

#include <gmock/gmock.h>

namespace {

class WineRun : public testing::TestWithParam<int> {
protected:
    static std::string GetBits() { return std::to_string(GetParam()); }

    // The script's options stand before the program. What follows the program is meant for the
    // program, even if it looks like an option.
    static CArguments Command(const CArguments& options = {})
    {
        return CArguments{GetSourceDirectory() / "scripts/wine-run", "--bits", GetBits()} + options;
    }

    static CArguments Probe(const CArguments& arguments, const CArguments& options = {})
    {
        const fs::path program = GetSourceDirectory() / "build" / (GetParam() == 32 ? "x86" : "x64") / "probe.exe";
        return Command(options) + CArguments{program} + arguments;
    }
};

TEST_P(WineRun, PassesOnArgumentsOutputAndExitCode)
{
    // Each argument is one that careless quoting would change: a double space, letters outside
    // ASCII, nothing at all, shell characters, a backslash that could escape a closing quote, and
    // the name of one of the script's own options.
    const CArguments arguments{"two  words", "Grüße 日本語", "", "'$HOME' \"*\"", "C:\\a b\\", "--bits"};
    const SCommandResult result = RunCommand(Probe(CArguments{"echo"} + arguments));
    EXPECT_EQ(result.strOutput, Join(arguments, "\n") + "\n");
    EXPECT_EQ(result.strErrors, "echoed");
    EXPECT_EQ(result.nExitCode, 6);
}

TEST_P(WineRun, FailsForACrashAMissingProgramOrAnUnknownOption)
{
    EXPECT_NE(RunCommand(Probe({"crash"})).nExitCode, 0);
    EXPECT_NE(RunCommand(Command() + CArguments{"no-such-program.exe"}).nExitCode, 0);
    EXPECT_THAT(RunCommand(Probe({"machine"}, {"--windows", "95"})).strErrors, testing::HasSubstr("usage"));
}

TEST_P(WineRun, GivesTheWidthAndTheWindowsVersionAskedFor)
{
    // Windows 7 gives its version as 6.1 and Windows XP as 5.1. The first call names no version
    // and so checks the default.
    EXPECT_EQ(RunCleanly(Probe({"machine"})), GetBits() + " bits, Windows 6.1\n");
    EXPECT_EQ(RunCleanly(Probe({"machine"}, {"--windows", "xp"})), GetBits() + " bits, Windows 5.1\n");
}

TEST_P(WineRun, SharesFilesThatChangeBetweenCalls)
{
    const CScratch scratch;
    // The same two names serve for all rounds, so stale content would show. The last text is far
    // shorter than the one before, so a file that was not truncated would show too.
    for (const std::string& strBytes : {std::string("short"), std::string(3'000'000, 'x'), std::string("other")}) {
        WriteFile(scratch / "in é", strBytes);
        // The input is named relative to the directory that env sets, and the output by a full
        // Windows path, so both ways of naming a file are covered.
        RunCleanly(CArguments{"env", "--chdir", scratch.GetPath()}
                   + Probe({"copy", "in é", ToWindowsPath(scratch / "out é")}));
        EXPECT_TRUE(ReadFile(scratch / "out é") == strBytes) << strBytes.size() << " bytes";
    }
}

TEST_P(WineRun, SetsTheTemporaryDirectory)
{
    const CScratch scratch;
    const fs::path directory = scratch / "tëmp 日本";
    fs::create_directory(directory);
    EXPECT_THAT(RunCleanly(CArguments{"env", "WINE_RUN_TEMP=" + directory.string()} + Probe({"temp"})),
                testing::StartsWith(ToWindowsPath(directory)));
}

TEST_P(WineRun, KeepsAPrivatePrefixApart)
{
    const CScratch scratch;
    const CArguments privately{"env", "WINE_RUN_PREFIX=" + scratch.GetPath().string()};
    const CArguments query = Command() + Split("reg query HKCU\\Software\\Private");
    RunCleanly(privately + Command() + Split("reg add HKCU\\Software\\Private /f"));
    // Finding the key under the private prefix comes first. Without that, the exit code 1 below
    // could also mean that the key had not been stored anywhere.
    EXPECT_EQ(RunCommand(privately + query).nExitCode, 0);
    EXPECT_EQ(RunCommand(query).nExitCode, 1);
}

INSTANTIATE_TEST_SUITE_P(Bits, WineRun, testing::Values(32, 64), testing::PrintToStringParamName());

} // namespace
