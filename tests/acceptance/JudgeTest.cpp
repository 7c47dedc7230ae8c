// The judge of the conversions is itself held against ffmpeg's outputs, right and wrong.
#include "tests/acceptance/support/Judge.h"

#include "tests/acceptance/support/Clip.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>

namespace {

using testing::AllOf;
using testing::HasSubstr;

// strFault comes last on the command line, and ffmpeg lets the later of two equal options win. A
// fault such as -b:v 192k therefore replaces the right 384k and leaves the other settings alone.
std::string GetComplaints(const std::string& strFault)
{
    const CArguments right =
        Split("-vf fps=15 -s 320x240 -preset veryfast -profile:v baseline -level 12 -b:v 384k -b:a 96k");
    const fs::path input = MakeClip({"mp4", "-c:v libx264 -bf 0 -c:a aac"});
    const fs::path output = FfmpegFixture("output.mp4", CArguments{"-i", input} + right + Split(strFault));

    // The braces end the reporter's life before the messages are read. While it lives, failures
    // that Judge records go to the array and do not fail this test.
    testing::TestPartResultArray failures;
    {
        const testing::ScopedFakeTestPartResultReporter reporter(&failures);
        Judge(output, SExpectedVideo{320, 240, 4.0 / 3, 15, 384000, 12}, {1, 2, 96000});
    }
    std::string strComplaints;
    for (int n = 0; n < failures.size(); ++n)
        strComplaints += failures.GetTestPartResult(n).message();
    return strComplaints;
}

TEST(Judge, PassesARightOutputAndNoticesEachFault)
{
    EXPECT_EQ(GetComplaints(""), "");
    EXPECT_THAT(
        GetComplaints("-vf fps=15,vflip -aspect 16:9 -b:v 192k -af atrim=start=0.13,asetpts=PTS-STARTPTS"),
        AllOf(HasSubstr("blue box"), HasSubstr("shape"), HasSubstr("video bit rate"), HasSubstr("time of the beep")));
    // Cutting at 3.75 seconds leaves about 56 of 60 frames. Reading 44100 Hz samples at 48000 Hz
    // shortens 4 seconds to 3.675 and lifts the beep from 1000 to about 1088 Hz.
    EXPECT_THAT(
        GetComplaints("-vf fps=15,trim=end=3.75 -b:a 128k -af asetrate=48000"),
        AllOf(HasSubstr("frame count"), HasSubstr("audio bit rate"), HasSubstr("audio length"), HasSubstr("pitch")));
    EXPECT_THROW(GetComplaints("-bsf:v noise=amount=eq(n\\,40)*50"), std::runtime_error);
}

} // namespace
