/*
 * Runs still-picture jobs through the driver and checks their events, their error codes and the
 * decoded output. Most sources are pictures of four flat quarters, written byte by byte as a
 * bitmap or drawn by ffmpeg, so that a few sampled pixels show whether position, colour and
 * transparency survived. ExpectEveryConversion queues its jobs as steps of one driver process and
 * matches the reports to them by position. The failure fixture plants a file at the output path
 * before each test and compares it afterwards, so those tests check the error and the untouched
 * output together.
 */
#include "tests/acceptance/support/Driver.h"
#include "tests/acceptance/support/Media.h"

#include <gmock/gmock.h>

#include <cmath>

using testing::ElementsAre;
using testing::HasSubstr;
using namespace std::string_literals;

namespace {

// ExpectFailed removes this code before it compares, so the lists in the tests leave it out.
constexpr long kTrace = 1005;
constexpr long kOpenFailed = 1016;
// The cast makes the value negative, here -2147024883, as a signed 32-bit code is. Where long has
// 64 bits, the plain constant would stay positive and never match.
constexpr long kInvalidData = static_cast<int32_t>(0x8007000D);
constexpr long kOutOfMemory = static_cast<int32_t>(0x8007000E);

// The extension includes its dot, and the codec is the name that Probe is expected to report for
// an output of this format.
struct SImageFormat {
    EFormat nFormat;
    const char* pszExtension;
    const char* pszCodec;
};

constexpr SImageFormat kFormats[] = {
    {JPG, ".jpg", "mjpeg"}, {BMP, ".bmp", "bmp"}, {PNG, ".png", "png"}, {GIF, ".gif", "gif"}};

// Top left, top right, bottom left, bottom right.
using CQuarters = std::array<SColour, 4>;

constexpr SColour kRed{230, 40, 30};
constexpr SColour kGreen{20, 180, 70};
constexpr SColour kBlue{30, 60, 210};
constexpr SColour kYellow{250, 220, 20};
constexpr SColour kWhite{255, 255, 255};
constexpr CQuarters kColourful{kRed, kGreen, kBlue, kYellow};
// A width of 202 makes rows of 1, 4 and 24 bits need padding, so a mistake in the row length would
// shift the picture.
constexpr int kWidth = 202;
constexpr int kHeight = 102;

// Copies the value's lowest bytes as they lie in memory, which gives the low byte first only on a
// little-endian machine. nBytes may be at most 4; Little(1, 2) gives 01 00.
std::string Little(uint32_t nValue, size_t nBytes = 4)
{
    return {reinterpret_cast<const char*>(&nValue), nBytes};
}

// Written by hand, since ffmpeg makes neither 4 bits nor two colours of our choice. At 32 bits the spare bytes are 0.
std::string MakeBitmap(int nBPP, const CQuarters& quarters)
{
    // Yields blue, green, red and a zero byte, the order that bitmaps use for colour tables and
    // pixels. kRed (230, 40, 30) becomes 30, 40, 230, 0.
    const auto toBytes = [](const SColour& colour) {
        return Little(colour.nRed << 16 | colour.nGreen << 8 | colour.nBlue);
    };
    std::string strTable;
    // Fills all the 2^nBPP entries by repeating the four colours; above 8 bits there is no table.
    // At 1 bit only the first two quarters get an entry, so the picture may use no other colours.
    for (int i = 0; nBPP <= 8 && i < 1 << nBPP; ++i)
        strTable += toBytes(quarters[i % 4]);

    // Rows are padded to a multiple of 4 bytes. At 1 bit, (202 + 31) / 32 * 4 = 28 bytes; at 24
    // bits, (4848 + 31) / 32 * 4 = 608.
    const size_t nPitch = (kWidth * nBPP + 31) / 32 * 4;
    std::string strPixels(nPitch * kHeight, '\0');
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Each half adds its part of the index by integer division: x = 150, y = 60 gives 120
            // / 102 * 2 + 300 / 202 = 2 + 1 = 3, the bottom right.
            const SColour& colour = quarters[2 * y / kHeight * 2 + 2 * x / kWidth];
            // Bitmaps store the bottom row first, so y = 0 goes into the last row. Below 8 bits
            // several pixels share the byte that this points at.
            char* pPixel = &strPixels[(kHeight - 1 - y) * nPitch + x * nBPP / 8];
            // Small depths store the index of the first equal colour, leftmost pixel in the
            // highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by 0. Taking the first match
            // keeps red, blue, blue, red at the indices 0, 1, 1, 0, which fit in one bit. The OR
            // relies on the pixels starting as zeros.
            if (nBPP > 8)
                toBytes(colour).copy(pPixel, 3);
            else
                *pPixel |= (std::ranges::find(quarters, colour) - quarters.begin()) << (8 - nBPP - x * nBPP % 8);
        }
    }

    // The file header takes 14 bytes and the info header 40; the table follows them, and the
    // pixels follow the table.
    const uint32_t nOffset = 54 + strTable.size();
    return "BM" + Little(nOffset + strPixels.size()) + Little(0) + Little(nOffset) + Little(40) + Little(kWidth)
           + Little(kHeight) + Little(1, 2) + Little(nBPP, 2) + std::string(24, '\0') + strTable + strPixels;
}

// A picture whose format follows from its name. A GIF gets a table of the picture's own colours.
fs::path QuartersFixture(const std::string& strName, const CQuarters& quarters = kColourful)
{
    // Builds ffmpeg's expression for one channel, choosing among the four quarters by X and Y. The
    // single quotes keep its commas from ending the filter, and it holds no spaces because the
    // graph goes through Split with the other options.
    const auto channel = [&](int SColour::*pChannel) {
        const auto at = [&](size_t i) { return std::to_string(quarters[i].*pChannel); };
        return "'if(lt(Y,H/2),if(lt(X,W/2)," + at(0) + "," + at(1) + "),if(lt(X,W/2)," + at(2) + "," + at(3) + "))'";
    };
    std::string strGraph = "color=s=" + std::to_string(kWidth) + "x" + std::to_string(kHeight)
                           + ":r=1:d=1,format=gbrap,geq=r=" + channel(&SColour::nRed)
                           + ":g=" + channel(&SColour::nGreen) + ":b=" + channel(&SColour::nBlue)
                           + ":a=" + channel(&SColour::nAlpha) + ":i=nearest";
    // Quarters other than kColourful keep the alpha channel in a PNG; the plain ones are reduced
    // to rgb24, so that opaque sources are covered too.
    if (strName.ends_with(".gif"))
        strGraph += ",split[a][b];[a]palettegen[p];[b][p]paletteuse";
    else if (quarters == kColourful)
        strGraph += ",format=rgb24";
    return FfmpegFixture(strName, Split("-f lavfi -i " + strGraph + " -frames:v 1 -q:v 2"));
}

// The size, such as "400x200", serves as both the file's name and the filter's argument.
fs::path PlainFixture(const std::string& strSize)
{
    return FfmpegFixture(strSize + ".png", Split("-f lavfi -i color=red:s=" + strSize + ",format=rgb24 -frames:v 1"));
}

void ExpectCompleted(const SReport& report)
{
    EXPECT_EQ(report.strResult, "Completed") << report;
    EXPECT_EQ(report.GetStory(), "Started Completed");
}

// Samples the outer corner and the middle of each quarter: at 202x102 the last one is read at
// (201, 101) and (151, 76). The corners reveal a shifted or blended edge. The size is asserted
// first, since the sample positions depend on it.
void ExpectQuarters(const fs::path& path, int nWidth, int nHeight, const CQuarters& quarters, int nTolerance)
{
    const SPicture picture = DecodePicture(path);
    ASSERT_EQ(std::pair(picture.nWidth, picture.nHeight), std::pair(nWidth, nHeight));
    for (int i = 0; i < 4; ++i) {
        const SColour corner = picture.At(i % 2 * (nWidth - 1), i / 2 * (nHeight - 1));
        const SColour middle = picture.At((1 + i % 2 * 2) * nWidth / 4, (1 + i / 2 * 2) * nHeight / 4);
        for (const SColour& colour : {corner, middle}) {
            // A fully transparent pixel has no visible colour, so only its alpha is compared.
            if (quarters[i].nAlpha == 0)
                EXPECT_EQ(colour.nAlpha, 0) << "quarter " << i;
            else
                EXPECT_LE(colour.DistanceTo(quarters[i]), nTolerance) << "quarter " << i << " is " << colour;
        }
    }
}

// An opaque source needs only its path and perhaps its quarters, because overWhite defaults to a
// copy of them. That copy requires quarters to be declared first.
struct SSource {
    fs::path path;
    CQuarters quarters = kColourful;
    // What a format without transparency shows.
    CQuarters overWhite = quarters;
};

// Converts each source into each format, shrunk and at its own size, in one process.
void ExpectEveryConversion(const std::vector<SSource>& sources, const fs::path& directory, const fs::path& temp)
{
    // The references point into the caller's sources and into kFormats, both of which outlive the
    // cases.
    struct SCase {
        SJob job;
        const SSource& source;
        const SImageFormat& format;
        bool bShrunk;
    };
    std::vector<SCase> cases;
    CArguments steps;
    for (const SSource& source : sources) {
        for (const SImageFormat& format : kFormats) {
            for (const bool bShrunk : {true, false}) {
                // The name keeps the source's extension and tells the two sizes apart, as in
                // "in.bmp small.png", so no job overwrites another's output.
                const std::string strName = source.path.filename().string() + (bShrunk ? " small" : " whole");
                const SJob job{source.path, directory / (strName + format.pszExtension), format.nFormat,
                               bShrunk ? CArguments{"image=128,128"} : CArguments{}};
                // Each job adds one case and its steps together; this is what lets the loop below
                // take report i for case i.
                cases.push_back({job, source, format, bShrunk});
                steps = steps + ToSteps(job);
            }
        }
    }

    const std::vector<SReport> reports = RunDriver(steps, {}, temp);
    for (size_t i = 0; const auto& [job, source, format, bShrunk] : cases) {
        SCOPED_TRACE(job.output);
        ExpectCompleted(reports.at(i++));
        EXPECT_EQ(Probe(job.output).video.at(0).Text("codec_name"), format.pszCodec);
        // JPEG on either side alters the colours a little, hence the tolerance of 8; otherwise
        // only a rounding error of 1 is allowed.
        const bool bLossy = format.nFormat == JPG || source.path.extension() == ".jpg";
        // Fitting 202x102 into 128x128 gives a height of 102 * 128 / 202 = 64.6, expected as 64.
        // Only PNG output is compared with the transparent colours.
        ExpectQuarters(job.output, bShrunk ? 128 : kWidth, bShrunk ? 64 : kHeight,
                       format.nFormat == PNG ? source.quarters : source.overWhite, bLossy ? 8 : 1);
    }
}

TEST(ImageJob, ConvertsEachFormatIntoEachWithNonAsciiPaths)
{
    const CScratch scratch;
    // The temporary directory, the sources and the output path each have a non-ASCII name, so each
    // route is tried. Only the temporary directory is created here.
    const fs::path temp = scratch / "временный 一時";
    fs::create_directory(temp);
    std::vector<SSource> sources;
    for (const SImageFormat& format : kFormats) {
        sources.push_back({scratch / ("größe 画像"s + format.pszExtension)});
        fs::copy_file(QuartersFixture("quarters"s + format.pszExtension), sources.back().path);
    }
    ExpectEveryConversion(sources, scratch / "έξοδος" / "新しい", temp);
}

class ImageDepth : public testing::TestWithParam<int> {};

TEST_P(ImageDepth, KeepsItsColoursInEveryFormat)
{
    const CScratch scratch;
    // One bit allows two colours, so the quarters are crossed: a flip in one direction still
    // shows.
    const CQuarters quarters = GetParam() == 1 ? CQuarters{kRed, kBlue, kBlue, kRed} : kColourful;
    WriteFile(scratch / "in.bmp", MakeBitmap(GetParam(), quarters));
    // The unnamed CScratch lives until the end of this statement, and so for the whole run.
    ExpectEveryConversion({{scratch / "in.bmp", quarters}}, scratch.GetPath(), CScratch().GetPath());
}

INSTANTIATE_TEST_SUITE_P(Bits, ImageDepth, testing::Values(1, 4, 8, 24, 32), testing::PrintToStringParamName());

TEST(ImageJob, TransparencyStaysInPngAndShowsWhiteElsewhere)
{
    constexpr SColour kClear{0, 0, 0, 0};
    constexpr CQuarters kShaded{kRed, kClear, {0, 0, 200, 128}, kYellow};
    constexpr CQuarters kCutOut{kRed, kClear, kBlue, kYellow};
    // Over white, the half-transparent blue (0, 0, 200, 128) becomes 255 - 128 = 127 in red and
    // green, and 200 * 128 / 255 + 127 = 227 in blue.
    ExpectEveryConversion({{QuartersFixture("shaded.png", kShaded), kShaded, {kRed, kWhite, {127, 127, 227}, kYellow}},
                           {QuartersFixture("cut-out.gif", kCutOut), kCutOut, {kRed, kWhite, kBlue, kYellow}}},
                          CScratch().GetPath(), CScratch().GetPath());
}

TEST(ImageJob, RunsAt32Bits)
{
    const CScratch scratch;
    ExpectCompleted(
        RunJob({QuartersFixture("quarters.jpg"), scratch / "画像.gif", GIF, {"image=128,128"}}, {.nBits = 32}));
    ExpectQuarters(scratch / "画像.gif", 128, 64, kColourful, 8);
}

// Peak signal-to-noise ratio in decibels, higher being closer. A difference of 1 in every colour
// byte gives 10 * log10(255 * 255) = 48.1; equal pictures give infinity, which passes too. The
// divisor counts three channels, so both pictures are expected to have equal alpha.
double GetPsnr(const SPicture& left, const SPicture& right)
{
    double fSquares = 0;
    for (size_t i = 0; i < left.strRgba.size(); ++i)
        fSquares += std::pow(static_cast<uint8_t>(left.strRgba[i]) - static_cast<uint8_t>(right.strRgba.at(i)), 2);
    return 10 * std::log10(255.0 * 255 * 3 * left.nWidth * left.nHeight / fSquares);
}

TEST(ImageJob, ADetailedPictureComesOutCloseToFfmpegs)
{
    const CScratch scratch;
    const fs::path input =
        FfmpegFixture("detailed.png", Split("-f lavfi -i mandelbrot=s=1000x750,format=rgb24 -frames:v 1"));
    const SPicture expected = DecodePicture(
        FfmpegFixture("detailed-small.png",
                      CArguments{"-i", input} + Split("-vf scale=320:240:flags=area+full_chroma_inp+full_chroma_int")));
    const std::vector<SReport> reports = RunJobs(
        {{input, scratch / "out.png", PNG, {"image=320,240"}}, {input, scratch / "out.gif", GIF, {"image=320,240"}}});
    std::ranges::for_each(reports, ExpectCompleted);
    // 45 dB allows a mean squared error of about 2 per channel; the GIF, with at most 256 colours
    // in its table, is allowed about 20.
    EXPECT_GT(GetPsnr(expected, DecodePicture(scratch / "out.png")), 45);
    EXPECT_GT(GetPsnr(expected, DecodePicture(scratch / "out.gif")), 35);
}

TEST(ImageJob, FitsIntoTheBoxWithoutEnlargingOrVanishing)
{
    // The cases cover shrinking, a box larger than the picture, a side of 2^32 - 1 that must not
    // overflow, and thin pictures: 2000x2 scaled by 1/20 would be 0.1 high and must stay at 1.
    const struct {
        std::string strSource, strBox, strResult;
    } kCases[] = {
        {"400x200", "100,100", "100x50"}, {"400x200", "800,600", "400x200"}, {"400x200", "4294967295,50", "100x50"},
        {"2000x2", "100,100", "100x1"},   {"2x2000", "100,100", "1x100"},
    };
    const CScratch scratch;
    for (const auto& [strSource, strBox, strResult] : kCases) {
        ExpectCompleted(RunJob({PlainFixture(strSource), scratch / "out.png", PNG, {"image=" + strBox}}));
        const CFields stream = Probe(scratch / "out.png").video.at(0);
        EXPECT_EQ(stream.Text("width") + "x" + stream.Text("height"), strResult) << strSource << " into " << strBox;
    }
}

TEST(ImageJob, ReadsAnImageThatBearsAnotherImageFormatsExtension)
{
    const CScratch scratch;
    fs::copy_file(QuartersFixture("quarters.png"), scratch / "in.jpg");
    // The content decides how the file is read: PNG bytes named .jpg must still convert without
    // loss.
    ExpectCompleted(RunJob({scratch / "in.jpg", scratch / "out.bmp", BMP}));
    ExpectQuarters(scratch / "out.bmp", kWidth, kHeight, kColourful, 1);
}

// Every job here fails, and must leave the file at its output path as it was; at both widths.
class ImageFailure : public testing::TestWithParam<int> {
protected:
    void SetUp() override { WriteFile(m_Output, "the user's file"); }
    void TearDown() override { EXPECT_EQ(ReadFile(m_Output), "the user's file"); }

    // Takes the report by value because it removes the trace codes from it. The description is
    // compared with the first code before that removal, and the story is asserted first so that
    // events[1] exists.
    static void ExpectFailed(SReport report, const testing::Matcher<std::vector<long>>& codes)
    {
        EXPECT_EQ(report.strResult, "Failed") << report;
        ASSERT_EQ(report.GetStory(), "Started Error") << report;
        EXPECT_THAT(report.events[1].Text("ErrorDescription"),
                    HasSubstr("<errorcode>" + std::to_string(report.errorCodes.at(0)) + "<"));
        std::erase(report.errorCodes, kTrace);
        EXPECT_THAT(report.errorCodes, codes) << report;
    }

    // Neither the job nor a description may leave the file open.
    void ExpectUnreadable(const std::string& strName, const std::string& strBytes, long nCode = kInvalidData)
    {
        SCOPED_TRACE(strName);
        const fs::path input = m_Scratch / strName;
        WriteFile(input, strBytes);
        // The description runs as a further step in the same process, after the job; the report
        // checked below is the job's, at position 0.
        const CArguments describe = {"describe", ToWindowsPath(input), "lock"};
        const SReport report =
            RunDriver(ToSteps({input, m_Output, PNG, {"image=64,64"}}) + describe, m_Machine, CScratch().GetPath())
                .at(0);
        ExpectFailed(report, ElementsAre(nCode, kOpenFailed));
        EXPECT_THAT(report.strErrorRecord, HasSubstr("<file>" + ToWindowsPath(input) + "</file>"));
    }

    // The members are initialised in this order, and m_Output is built from m_Scratch, so it must
    // stay below it.
    const SMachine m_Machine{.nBits = GetParam()};
    const CScratch m_Scratch;
    const fs::path m_Output = m_Scratch / "out.png";
    const fs::path m_Input = QuartersFixture("quarters.png");
};

TEST_P(ImageFailure, AMissingInputSendsNoEvent)
{
    const SReport report = RunJob({m_Scratch / "missing.jpg", m_Output, PNG}, m_Machine);
    // Unlike the other failures, this one comes before Started, so ExpectFailed, which demands an
    // Error event, does not fit.
    EXPECT_EQ(report.GetStory(), "");
    EXPECT_EQ(report.errorCodes.at(0), static_cast<int32_t>(0x80070002)) << report;
}

TEST_P(ImageFailure, EmptyMislabelledAndTruncatedInputs)
{
    ExpectUnreadable("empty.jpg", "");
    ExpectUnreadable("text.png", "These words are no picture, whatever the name says.");
    for (const SImageFormat& format : kFormats) {
        const std::string strBytes = ReadFile(QuartersFixture("quarters"s + format.pszExtension));
        // Twelve bytes end within the headers, while losing the last 60 leaves the headers whole
        // and cuts the data.
        ExpectUnreadable("head"s + format.pszExtension, strBytes.substr(0, 12));
        ExpectUnreadable("cut"s + format.pszExtension, strBytes.substr(0, strBytes.size() - 60));
    }
}

TEST_P(ImageFailure, HeadersThatClaimAnEnormousSize)
{
    // Overwrites bytes at nOffset from the start of the mark's first occurrence, leaving the
    // length unchanged. In a JPEG the mark, a 2-byte length and a 1-byte precision precede the
    // height, hence offset 5.
    const auto patched = [](const std::string& strExtension, std::string_view strMark, size_t nOffset,
                            const std::string& strPatch) {
        std::string strBytes = ReadFile(QuartersFixture("quarters" + strExtension));
        return strBytes.replace(strBytes.find(strMark) + nOffset, strPatch.size(), strPatch);
    };
    // 12336 pixels a side in either byte order: within the limit, but more than these few bytes can hold.
    ExpectUnreadable("claim.jpg", patched(".jpg", "\xFF\xC0", 5, "0000"));
    ExpectUnreadable("claim.gif", patched(".gif", "GIF", 6, "0000"));
    // PNG sizes take 4 bytes a side, so eight characters are needed, and each side claims
    // 0x30303030 = 808464432 pixels.
    ExpectUnreadable("claim.png", patched(".png", "IHDR", 4, "00000000"));
    // 65536 * 2^31 is 2^47, which is 0 in 32 bits, and as a signed height 0x80000000 has no
    // positive counterpart.
    ExpectUnreadable("claim.bmp", patched(".bmp", "BM", 18, Little(0x10000) + Little(0x80000000)));
    // 23130 a side, in a file that is long enough.
    ExpectUnreadable("giant.jpg", patched(".jpg", "\xFF\xC0", 5, "ZZZZ") + std::string(2 << 20, '\0'), kOutOfMemory);
}

TEST_P(ImageFailure, ABoxWithOneSideZero)
{
    ExpectFailed(RunJob({m_Input, m_Output, PNG, {"image=100,0"}}, m_Machine), ElementsAre(1010));
}

TEST_P(ImageFailure, ALockedInput)
{
    fs::copy_file(m_Input, m_Scratch / "in.png");
    // 0x80070020 is the Windows code for a sharing violation; it must come before the code for the
    // failed opening.
    ExpectFailed(
        RunJob({m_Scratch / "in.png", m_Output, PNG, {"lock=" + ToWindowsPath(m_Scratch / "in.png")}}, m_Machine),
        ElementsAre(static_cast<int32_t>(0x80070020), kOpenFailed));
}

TEST_P(ImageFailure, AnOutputThatIsLockedOrCannotBeCreated)
{
    // Exactly two codes: a negative one, as failed system calls give, and then the job's own.
    const auto endsWith = [](long nCode) { return ElementsAre(testing::Lt(0), nCode); };
    ExpectFailed(RunJob({m_Input, m_Output, PNG, {"lock=" + ToWindowsPath(m_Output)}}, m_Machine), endsWith(2008));
    ExpectFailed(RunJob({m_Input, m_Scratch.GetPath(), PNG}, m_Machine), endsWith(2008));
    // m_Output is a regular file, so no directory can be made in its place, and TearDown checks
    // that it stayed one. Contains allows other codes beside 2001.
    ExpectFailed(RunJob({m_Input, m_Output / "below a file.png", PNG}, m_Machine), testing::Contains(2001));
}

TEST_P(ImageFailure, AnOutputThatTheDiskCannotHoldWhole)
{
    // Noise, so that the file is larger than what the driver prints. This also starts Wine's server, which must not
    // inherit the limit below.
    const fs::path input =
        FfmpegFixture("noise.png", Split("-f lavfi -i nullsrc=s=640x480,geq=random(1)*255:128:128 -frames:v 1"));
    // The unlimited run exists to learn the exact size, from which the limit is derived.
    const fs::path whole = m_Scratch / "whole.jpg";
    ASSERT_EQ(RunJob({input, whole, JPG}, m_Machine).strResult, "Completed");

    // The disk is full one byte short of the whole file: the encoder's last write is cut short, but does not fail.
    const CArguments limited =
        Split("env --ignore-signal=XFSZ prlimit --fsize=" + std::to_string(fs::file_size(whole) - 1));
    ExpectFailed(RunDriver(ToSteps({input, m_Output, JPG}), m_Machine, CScratch().GetPath(), limited).at(0),
                 ElementsAre(testing::Lt(0)));
}

// Each failure is tried at each of the widths that GetWidths returns.
INSTANTIATE_TEST_SUITE_P(Bits, ImageFailure, testing::ValuesIn(GetWidths()), testing::PrintToStringParamName());

} // namespace
