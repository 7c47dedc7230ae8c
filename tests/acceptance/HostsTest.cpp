// The transcoder in the hands of its hosts: the example, and two programs that are not ours, cscript and regsvr32.

#include "tests/acceptance/support/Driver.h"
#include "tests/acceptance/support/Media.h"

#include <gmock/gmock.h>

using namespace testing;

namespace {

fs::path Example(const std::string& strName)
{
    return GetSourceDirectory() / "examples" / strName;
}

// Gives the decoded size as width, "x" and height, for example "320x240", so that a test can
// compare both sides at once.
std::string SizeOf(const fs::path& path)
{
    const SPicture picture = DecodePicture(path);
    return std::to_string(picture.nWidth) + "x" + std::to_string(picture.nHeight);
}

class TranscodeScript : public Test {
protected:
    // Relative paths start from the scratch directory.
    SCommandResult Transcode(const CArguments& arguments) const
    {
        // env -C changes the working directory before the script starts, so a relative output such
        // as clip.mp4 lands in m_Scratch, wherever the tests were started. The script itself and
        // the examples are found from the source directory instead.
        return RunCommand(CArguments{"env", "-C", m_Scratch.GetPath(), GetSourceDirectory() / "scripts/transcode"}
                          + arguments);
    }

    CScratch m_Scratch;
};

TEST_F(TranscodeScript, ConvertsTheSamplePictureToARelativePath)
{
    const SCommandResult result = Transcode({Example("picture.png"), "new folder/bïld.jpg", "JPG", "320x320"});
    ASSERT_EQ(result.nExitCode, 0) << result.strErrors;
    EXPECT_THAT(result.strErrors, ContainsRegex("Started.*Completed"));
    // The box is square but the result is not: the width fills the 320 and the height follows from
    // the picture's proportions. The test does not create "new folder" itself.
    EXPECT_EQ(SizeOf(m_Scratch / "new folder/bïld.jpg"), "320x240");
}

TEST_F(TranscodeScript, ConvertsTheSampleClipAndShowsProgress)
{
    // The last argument overrides the size that goes with the format, so the clip must come out at
    // 160x120.
    const SCommandResult result = Transcode({Example("clip.avi"), "clip.mp4", "MPEG4_QVGA_15_384_AVC", "160x120"});
    ASSERT_EQ(result.nExitCode, 0) << result.strErrors;
    EXPECT_THAT(result.strErrors, ContainsRegex("Started.*100%.*Completed"));
    DecodeFully(m_Scratch / "clip.mp4");
    EXPECT_THAT(Probe(m_Scratch / "clip.mp4").audio, SizeIs(1));
    EXPECT_EQ(SizeOf(m_Scratch / "clip.mp4"), "160x120");
}

// Exit code 1 stands for a job that could not be done, 2 for arguments that the script answers
// with its usage text.
TEST_F(TranscodeScript, ExplainsEveryOtherOutcomeAndFails)
{
    const std::string strPicture = Example("picture.png");
    const std::tuple<CArguments, int, const char*> cases[] = {
        {{"göne.png", "out", "PNG"}, 1, "File not found.*File: .*göne.png"},
        {{strPicture, "out", "AAC_128"}, 1, "Not supported"},
        {{strPicture, "out", "TIFF"}, 2, "usage"},
        {{strPicture, "out", "PNG", "320x"}, 2, "usage"},
        {{strPicture}, 2, "usage"},
    };
    for (const auto& [arguments, nExitCode, pszMessage] : cases) {
        const SCommandResult result = Transcode(arguments);
        EXPECT_EQ(result.nExitCode, nExitCode) << Join(arguments);
        // The message must be there without a stack trace, which would show that an exception had
        // escaped to the user.
        EXPECT_THAT(result.strErrors, AllOf(ContainsRegex(pszMessage), Not(HasSubstr("Stacktrace"))));
    }
    // Checked once after all the cases: none of them may leave an "out" file or anything else
    // behind.
    EXPECT_TRUE(fs::is_empty(m_Scratch.GetPath()));
}

TEST(Readme, ShowsTheScriptThatTheTestsRun)
{
    // The README must contain the script to the letter, line ends included, so a change to
    // thumbnail.vbs has to be repeated there.
    EXPECT_THAT(ReadFile(GetSourceDirectory() / "README.md"), HasSubstr(ReadFile(Example("thumbnail.vbs"))));
}

class WindowsHost : public TestWithParam<int> {
protected:
    static CArguments Wine()
    {
        return {GetSourceDirectory() / "scripts/wine-run", "--bits", std::to_string(GetParam())};
    }

    // Three paths are passed even when the caller gives no output; the last is then made from an
    // empty path.
    static CArguments Script(const fs::path& script, const fs::path& input, const fs::path& output = {})
    {
        return {"cscript", "//nologo", ToWindowsPath(script), ToWindowsPath(input), ToWindowsPath(output)};
    }

    CScratch m_Scratch;
};

TEST_P(WindowsHost, AScriptRunsAnImageJobAndReadsAFailuresRecord)
{
    const fs::path output = m_Scratch / "thumbnail.jpg";
    const SCommandResult failure =
        RunCommand(Wine() + Script(Example("thumbnail.vbs"), m_Scratch / "gone.png", output));
    EXPECT_EQ(failure.nExitCode, 1);
    // -2147024894 is 0x80070002 read as a signed 32-bit number, the Windows code for a file that
    // was not found.
    EXPECT_THAT(failure.strOutput, ContainsRegex("<error>.*<errorcode>-2147024894</errorcode>.*gone.png</File>"));

    EXPECT_EQ(RunCommand(Wine() + Script(Example("thumbnail.vbs"), Example("picture.png"), output)).nExitCode, 0);
    EXPECT_EQ(SizeOf(output), "160x120");
}

TEST_P(WindowsHost, AScriptReadsADescriptionOfAFile)
{
    const fs::path script = m_Scratch / "describe.js";
    WriteFile(script, R"(var item = new ActiveXObject("QTranscoder.QTranscoder").GetInputFileInfo(WScript.Arguments(0));
        WScript.Echo(item.GetItemClass(), item.GetProperties().GetValue("Width", "http://kelvra.example/Pelt"));)");
    // describe.js reads only its first argument, so the script's own path merely fills the place
    // of the output.
    EXPECT_THAT(RunCommand(Wine() + Script(script, Example("picture.png"), script)).strOutput, StartsWith("Image 640"));
}

INSTANTIATE_TEST_SUITE_P(Bits, WindowsHost, Values(64, 32), PrintToStringParamName());

TEST(Regsvr32, RemovesAndRestoresTheServer)
{
    // This test unregisters the server, so it hands wine-run a prefix directory of its own.
    const CScratch prefix;
    // Reduces a command to whether it exited with 0, which lets the same query and job serve on
    // both sides of the registration.
    const auto succeeds = [&](const CArguments& command) {
        const CArguments wine = {"env", "WINE_RUN_PREFIX=" + prefix.GetPath().string(),
                                 GetSourceDirectory() / "scripts/wine-run"};
        return RunCommand(wine + command).nExitCode == 0;
    };
    const std::string strDll = ToWindowsPath(GetSourceDirectory() / "build/x64/QTranscoder.dll");
    const CArguments query = {"reg", "query", R"(HKCR\QTranscoder.QTranscoder.1\CLSID)"};
    const CArguments job = {GetSourceDirectory() / "build/x64/transcode.exe", ToWindowsPath(Example("picture.png")),
                            ToWindowsPath(prefix / "out.bmp"), "BMP"};

    // The order carries the proof: the query and the job fail after the removal and succeed after
    // the restoration with nothing else changed, so the registration alone makes the difference.
    // /s keeps regsvr32 from opening a message box.
    EXPECT_TRUE(succeeds({"regsvr32", "/s", "/u", strDll}));
    EXPECT_FALSE(succeeds(query));
    EXPECT_FALSE(succeeds(job));
    EXPECT_TRUE(succeeds({"regsvr32", "/s", strDll}));
    EXPECT_TRUE(succeeds(query));
    EXPECT_TRUE(succeeds(job));
}

} // namespace
