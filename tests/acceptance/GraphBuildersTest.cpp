// The graphs that ordinary jobs do not get: those whose source DirectShow chooses, and those with leftover filters.
#include "tests/acceptance/support/Clip.h"
#include "tests/acceptance/support/Driver.h"
#include "tests/acceptance/support/Judge.h"
#include "tests/acceptance/support/Media.h"

#include <gmock/gmock.h>

namespace {

const SClip kAvi = {"avi", "-c:v mpeg4 -c:a pcm_s16le"};

// The parameter picks both the builder's name and the Wine command, so each test runs once for
// each entry of kBothVendors.
class UnknownBuilders : public testing::TestWithParam<SMachine> {
protected:
    fs::path Transcode(const std::string& strKind, const SClip& clip, EFormat eFormat) const
    {
        // The kind completes the name: "MP4" gives DicasUnknown2MP4 for the vendor dicas, and
        // AricentUnknown2MP4 for a vendor of another name.
        const std::string strBuilder =
            (GetParam().strVendor == "dicas" ? "DicasUnknown2" : "AricentUnknown2") + strKind;
        fs::path output = m_Scratch / "out.mp4";
        const SCommandResult result = RunCommand(
            CArguments{"env", "WINE_RUN_TEMP=" + m_Temp.GetPath().string()}
            + GetWineCommand("builder_host.exe", GetParam())
            + CArguments{strBuilder, ToWindowsPath(MakeClip(clip)), ToWindowsPath(output), std::to_string(eFormat)});
        // ASSERT would not compile in a function that returns a value. After a failed run the path
        // is still returned, and Judge then reports on whatever lies there.
        EXPECT_EQ(result.nExitCode, 0) << result.strErrors;
        return output;
    }

    CScratch m_Scratch;
    // Passed on as WINE_RUN_TEMP, apart from the directory that receives out.mp4.
    CScratch m_Temp;
};

TEST_P(UnknownBuilders, TranscodeVideoWithItsSound)
{
    Judge(Transcode("MP4", kAvi, MPEG4_QVGA_15_384_AVC), SExpectedVideo{320, 240, 4.0 / 3, 15, 384000, 12},
          {1, 2, 96000});
}

TEST_P(UnknownBuilders, TranscodeAudio)
{
    Judge(Transcode("AAC", {"wav", "-c:a pcm_s16le"}, AAC_128), std::nullopt, {1, 2, 128000});
}

INSTANTIATE_TEST_SUITE_P(Vendors, UnknownBuilders, testing::ValuesIn(kBothVendors), testing::PrintToStringParamName());

TEST(LeftoverWrappers, DoNotHangTheJob)
{
    const CScratch scratch;
    // The video encoder refuses this bit rate once its input is connected, so its output leads nowhere.
    const CArguments refused = {"video=320,240,15,4000000000"};
    const std::vector<SJob> jobs = {
        {MakeClip(kAvi), scratch / "half connected to a splitter.mp4", MPEG4, refused},
        {MakeClip({"mp4", "-c:v libx264 -c:a aac"}), scratch / "half connected to a decoder.mp4", MPEG4_AVC, refused},
        {MakeClip({"wma", "-c:a wmav2"}), scratch / "video encoder unconnected.mp4", MPEG4},
        {MakeClip({"mp4", "-c:a ac3"}), scratch / "AMR decoder unconnected.mp4", AAC},
    };
    // The jobs go in together and the loop pairs job and report by index, so both must keep the
    // same order.
    const std::vector<SReport> reports = RunJobs(jobs, {"aricent"});
    for (size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(jobs[i].output.stem());
        // Stops the test at the first job that did not complete, before its output is judged. The
        // later jobs have already run by then, but their reports go unchecked.
        ASSERT_EQ(reports.at(i).strResult, "Completed") << reports.at(i);
        Judge(jobs[i].output, std::nullopt, {1, 2, 96000});
    }
}

} // namespace
