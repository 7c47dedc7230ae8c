// Real files that we did not make, tried as a new user would: each is described and converted into a format of its
// kind under both vendors, and judged against what ffprobe finds in it.
//
// QT_SAMPLE_FILES names a directory; every file below it whose extension the transcoder lists is tried. The files are
// only read. A summary line for each file and job is printed, beginning with "sample:".
#include "tests/acceptance/support/Driver.h"
#include "tests/acceptance/support/Media.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <set>
#include <thread>

namespace {

constexpr char kDirectoryVariable[] = "QT_SAMPLE_FILES";
// Each of this many worker threads in the test waits for one RunDriver call at a time, so this
// also bounds how many samples are converted at once.
constexpr unsigned kProcessesAtOnce = 4;

enum class EKind { Video, Audio, Image };

// The extensions that the transcoder lists, with the MIME type of their first row, and the roads out of them.
struct SFileType {
    // Lower case and without the dot, the form that GetExtension returns, because FindFileType
    // looks for an exact match.
    const char* pszExtension;
    const char* pszMIMEType;
    // This flag becomes bRoad of the two MPEG4 jobs, and bToAac that of the AAC job. It works both
    // ways in JudgeJob: true demands that a sound file converts, false that no file does.
    bool bToMp4;
    bool bToAac;
};

// clang-format off
constexpr SFileType kFileTypes[] = {
    {"mp3", "audio/mpeg", false, true}, {"wav", "audio/wav", false, true}, {"au", "audio/wav", false, true},
    {"aif", "audio/wav", false, true}, {"mpg", "video/mpeg", true, false}, {"mpeg", "video/mpeg", true, false},
    {"mp2", "video/mpeg", true, false}, {"mp2v", "video/mpeg", true, false}, {"m4v", "video/m4v", true, true},
    {"mp4", "video/mp4", true, true}, {"m4a", "audio/mp4", true, true}, {"aac", "audio/aac", false, false},
    {"amr", "audio/amr", false, true}, {"avi", "video/avi", true, false}, {"mov", "video/quicktime", false, false},
    {"wmv", "video/x-ms-wmv", true, true}, {"wma", "audio/x-ms-wma", true, true}, {"asf", "video/x-ms-asf", true, true},
    {"dvr-ms", "video/x-ms-dvr", false, false}, {"3gp", "video/3gpp", true, true}, {"3gpp", "video/3gpp", true, true},
    {"3g2", "video/3gpp2", true, true}, {"divx", "video/divx", false, false}, {"vob", "video/dvd", false, false},
    {"flac", "audio/x-flac", false, false}, {"ogg", "audio/ogg", false, false}, {"oga", "audio/ogg", false, false},
    {"ogv", "video/ogg", false, false}, {"ac3", "audio/ac3", false, false}, {"rm", "audio/x-pn-realaudio", false, false},
    {"ra", "audio/x-pn-realaudio", false, false}, {"ram", "audio/x-pn-realaudio", false, false},
    {"rv", "video/vnd.rn-realvideo", false, false}, {"rmvb", "video/vnd.rn-realmedia-vbr", false, false},
    {"flv", "video/x-flv", false, false}, {"mid", "audio/midi", false, false}, {"mkv", "video/x-matroska", false, false},
    {"mka", "audio/x-matroska", false, false}, {"jpg", "image/jpeg", false, false}, {"jpeg", "image/jpeg", false, false},
    {"bmp", "image/bmp", false, false}, {"gif", "image/gif", false, false}, {"png", "image/png", false, false},
    {"tif", "image/tiff", false, false}, {"tiff", "image/tiff", false, false},
};
// clang-format on

const std::set<std::string> kImageExtensions = {"jpg", "jpeg", "bmp", "gif", "png", "tif", "tiff"};
// The image extensions but for tif and tiff. Image jobs are planned for those two as well, with
// bRoad false, so that a conversion which completes counts as a failure.
const std::set<std::string> kReadableImages = {"jpg", "jpeg", "bmp", "gif", "png"};
// Consulted only when ffprobe could not read the file. Otherwise the streams that were found
// decide whether it is a video, whatever its extension.
const std::set<std::string> kVideoExtensions = {"mpg", "mpeg", "mp2v",   "m4v", "mp4",  "avi", "mov",
                                                "wmv", "asf",  "dvr-ms", "3gp", "3gpp", "3g2", "divx",
                                                "vob", "ogv",  "rm",     "rv",  "rmvb", "flv", "mkv"};

struct SBox {
    int nWidth = 0;
    int nHeight = 0;
};

// An image job's format with what its output must be: the codec that ffprobe should name and the
// box that the picture must fit into.
struct SImageJob {
    EFormat eFormat;
    const char* pszExtension;
    const char* pszCodec;
    SBox box;
};

constexpr SImageJob kImageJobs[] = {{JPG, "jpg", "mjpeg", {320, 240}},
                                    {BMP, "bmp", "bmp", {1024, 768}},
                                    {PNG, "png", "png", {1024, 768}},
                                    {GIF, "gif", "gif", {1024, 768}}};

std::string Lower(std::string strText)
{
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char above 127 may have.
    std::ranges::transform(strText, strText.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return strText;
}

std::string GetExtension(const fs::path& path)
{
    // The extension comes with its dot, so "A.JPG" gives ".jpg" and then "jpg". A name without an
    // extension gives an empty string, from which substr(1) would throw.
    const std::string strExtension = Lower(path.extension().string());
    return strExtension.empty() ? "" : strExtension.substr(1);
}

const SFileType* FindFileType(const fs::path& path)
{
    // The projection sets a const char* against a std::string, which compares the characters and
    // not the pointers. The result points into the constant table, so SSample can keep it for as
    // long as it likes.
    const auto* pType = std::ranges::find(kFileTypes, GetExtension(path), &SFileType::pszExtension);
    return pType == std::end(kFileTypes) ? nullptr : pType;
}

// What ffprobe and ffmpeg make of a sample.
struct SSample {
    fs::path path;
    const SFileType* pType = nullptr;
    std::optional<SProbe> probe; // empty when ffprobe reports an error
    std::string strFault;        // of ffprobe or the decoder
    EKind eKind = EKind::Audio;
    size_t nContent = 0; // a hash of the bytes
    double fLooks = 0;   // the mean brightness of a sound video, or of the red, green and blue of a sound image

    bool IsSound() const { return strFault.empty(); }
};

// Cover art appears in ffprobe's output as a video stream with the disposition attached_pic.
// Leaving it out keeps a song with a cover from being taken for a video.
bool IsPicture(const CFields& stream)
{
    return stream.Text("DISPOSITION:attached_pic") != "1";
}

size_t CountPictures(const SProbe& probe)
{
    return static_cast<size_t>(std::ranges::count_if(probe.video, IsPicture));
}

// The mean of every frame's brightness.
double MeasureBrightness(const fs::path& path)
{
    const std::vector<SFrame> frames = DecodeFrames(path);
    double fSum = 0;
    for (const SFrame& frame : frames)
        fSum += frame.nBrightness;
    // A file that yields no frames gives 0 instead of a division by zero.
    return frames.empty() ? 0 : fSum / static_cast<double>(frames.size());
}

// The mean of the red, green and blue of a picture as it shows over white.
double MeasureColour(const fs::path& path)
{
    // Showing the picture over white lets an input with transparency be compared with an output
    // whose format has none. A value of 100 with an alpha of 51 counts as 255 - 155 * 51 / 255 =
    // 224; with an alpha of 0 any value counts as 255, and with 255 it counts as itself.
    const SPicture picture = DecodePicture(path);
    double fSum = 0;
    for (int y = 0; y < picture.nHeight; ++y) {
        for (int x = 0; x < picture.nWidth; ++x) {
            const SColour colour = picture.At(x, y);
            for (const int nValue : {colour.nRed, colour.nGreen, colour.nBlue})
                fSum += 255 - (255 - nValue) * colour.nAlpha / 255.0;
        }
    }
    return fSum / 3 / picture.nWidth / picture.nHeight;
}

// Gathers what the later checks compare with, before the transcoder touches the file. A fault that
// ffprobe or the decoder reports does not end the run: it is kept in strFault, and the sample is
// still tried, under looser demands.
SSample Examine(const fs::path& path)
{
    SSample sample;
    sample.path = path;
    sample.pType = FindFileType(path);
    // Taken before any job runs. The test hashes the file again at the end to show that the
    // transcoder left it as it was.
    sample.nContent = std::hash<std::string>()(ReadFile(path));
    const std::string strExtension = GetExtension(path);
    try {
        // The probe is stored before the decoding starts, so a file that ffprobe can read but that
        // does not decode is unsound and still has its probe. Later code therefore has to ask for
        // IsSound() and for probe separately.
        sample.probe = Probe(path);
        DecodeFully(path);
        if (kImageExtensions.contains(strExtension))
            sample.fLooks = MeasureColour(path);
        else if (CountPictures(*sample.probe) > 0)
            sample.fLooks = MeasureBrightness(path);
    } catch (const std::exception& error) {
        sample.strFault = error.what();
    }
    // Chosen after the try block, so that an unsound sample gets a kind too. An image goes by its
    // extension, since ffprobe lists a still picture as a video stream like any other. What is
    // neither image nor video stays Audio.
    if (kImageExtensions.contains(strExtension))
        sample.eKind = EKind::Image;
    else if (sample.probe ? CountPictures(*sample.probe) > 0 : kVideoExtensions.contains(strExtension))
        sample.eKind = EKind::Video;
    return sample;
}

struct SPlannedJob {
    SJob job;
    std::string strName;  // such as "MPEG4_QVGA_15_384_AVC"
    bool bRoad = false;   // the transcoder has a way to make it
    std::string strCodec; // the first stream's, in the output
    // The limit that the output must fit into, not the size it must have. It stays 0 by 0 for the
    // AAC job, where no picture is expected.
    SBox box;
};

// An image gets four jobs, a video two MPEG4 jobs and perhaps an AAC job, and an audio file the
// AAC job alone. Jobs without a road are planned too, because JudgeJob checks that they do not
// complete. The order counts: the test pairs job n with report n + 1.
std::vector<SPlannedJob> PlanJobs(const SSample& sample, const fs::path& directory)
{
    const SFileType& type = *sample.pType;
    const auto job = [&](EFormat eFormat, const std::string& strName, const std::string& strExtension,
                         const CArguments& options) {
        // The name and extension differ among the jobs of one sample, so their outputs can share a
        // directory. Samples need a directory each, since the names do not contain the sample's.
        return SJob{sample.path, directory / (strName + "." + strExtension), eFormat, CArguments{"ask"} + options};
    };
    std::vector<SPlannedJob> jobs;
    if (sample.eKind == EKind::Image) {
        for (const SImageJob& image : kImageJobs) {
            const std::string strBox = std::to_string(image.box.nWidth) + "," + std::to_string(image.box.nHeight);
            // The output file is named after the extension alone, as in "jpg.jpg". The longer "jpg
            // in 320,240" is for traces and summary lines.
            jobs.push_back({job(image.eFormat, image.pszExtension, image.pszExtension, {"image=" + strBox}),
                            std::string(image.pszExtension) + " in " + strBox,
                            kReadableImages.contains(GetExtension(sample.path)), image.pszCodec, image.box});
        }
        return jobs;
    }
    if (sample.eKind == EKind::Video) {
        jobs.push_back({job(MPEG4_QVGA_15_384_AVC, "MPEG4_QVGA_15_384_AVC", "mp4", {}),
                        "MPEG4_QVGA_15_384_AVC",
                        type.bToMp4,
                        "h264",
                        {320, 240}});
        jobs.push_back({job(MPEG4_QVGA_15_384, "MPEG4_QVGA_15_384", "mp4", {}),
                        "MPEG4_QVGA_15_384",
                        type.bToMp4,
                        "mpeg4",
                        {320, 240}});
    }
    // A video without a sound track gets no AAC job, as there would be nothing to extract. When
    // ffprobe could not read the file its tracks are unknown, and the job is planned all the same.
    if (sample.eKind == EKind::Audio || !sample.probe || !sample.probe->audio.empty())
        jobs.push_back({job(AAC_128, "AAC_128", "m4a", {}), "AAC_128", type.bToAac, "aac", {}});
    return jobs;
}

// The size that a picture is given to fit into the box, never larger than its own.
SBox Fit(SBox source, SBox box)
{
    if (source.nWidth <= box.nWidth && source.nHeight <= box.nHeight)
        return source;
    // The wider shape decides which side fills the box. A source of 1280 by 720 (1.78) is wider
    // than a box of 320 by 240 (1.33), so the width becomes 320 and the height 320 / 1280 * 720 =
    // 180. One of 480 by 960 (0.5) is narrower and becomes 120 by 240.
    const double fBox = static_cast<double>(box.nWidth) / box.nHeight;
    const double fSource = static_cast<double>(source.nWidth) / source.nHeight;
    // The scale is computed first and the product is cut off, not rounded. JudgeOutput demands the
    // exact size, so another order of operations or rounding could put the expectation off by a
    // pixel.
    if (fBox < fSource)
        return {box.nWidth, static_cast<int>(static_cast<double>(box.nWidth) / source.nWidth * source.nHeight)};
    if (fBox > fSource)
        return {static_cast<int>(static_cast<double>(box.nHeight) / source.nHeight * source.nWidth), box.nHeight};
    // With equal shapes the box itself is the answer, as for 640 by 480 in 320 by 240.
    return box;
}

std::string Describe(EKind eKind)
{
    return eKind == EKind::Video ? "video" : eKind == EKind::Audio ? "audio" : "image";
}

void Summarise(const SSample& sample, const std::string& strWhat, const std::string& strEnd)
{
    static std::mutex lock;
    const std::lock_guard guard(lock);
    std::cout << "sample: " << sample.path.filename().string() << " (" << Describe(sample.eKind)
              << (sample.IsSound() ? "" : ", unsound") << ") " << strWhat << ": " << strEnd << '\n';
}

// The type of the extension, corrected where what the file holds belies it.
std::string GetExpectedMIMEType(const SSample& sample)
{
    std::string strType = sample.pType->pszMIMEType;
    // Without a probe there is nothing to correct the extension by, and for images the table's
    // type stands.
    if (!sample.probe || sample.eKind == EKind::Image)
        return strType;
    const bool bVideo = sample.eKind == EKind::Video;
    // An .ogg or .rm file with moving pictures is expected under a video type. The reverse follows
    // below: an .mp4 file without any is expected as "audio/mp4". Other types stay as listed, so a
    // .3gp file with sound alone remains "video/3gpp".
    if (bVideo && (strType == "audio/ogg" || strType == "audio/x-pn-realaudio"))
        return strType == "audio/ogg" ? "video/ogg" : "video/vnd.rn-realvideo";
    if (!bVideo && (strType == "video/mp4" || strType == "video/vnd.rn-realvideo"))
        return strType == "video/mp4" ? "audio/mp4" : "audio/x-pn-realaudio";
    return strType;
}

// What the transcoder said of the file, held against ffprobe where the file states a value.
void JudgeDescription(const SSample& sample, const SReport& report)
{
    SCOPED_TRACE("the description\n" + report.strTranscript);
    // A failed ASSERT leaves this function only. The test then goes on to judge the sample's jobs.
    ASSERT_EQ(report.strResult, "Described");
    const CFields& properties = report.properties;
    EXPECT_EQ(properties.Text("URI"), ToWindowsPath(sample.path));
    EXPECT_EQ(properties.Text("ItemType"), GetExpectedMIMEType(sample));
    EXPECT_EQ(properties.Text("Size"), std::to_string(fs::file_size(sample.path)));
    EXPECT_EQ(report.strClass, sample.eKind == EKind::Image   ? "Image"
                               : sample.eKind == EKind::Video ? "Video"
                                                              : "Audio");
    // The checks above need no more than the file's name, size and kind. Those below need
    // ffprobe's values, which are not relied upon for an unsound file.
    if (!sample.IsSound() || !sample.probe)
        return;

    const SProbe& probe = *sample.probe;
    // A property that the transcoder does not state is passed over, so silence is accepted but a
    // wrong value is not. A tolerance of 0 asks for equality.
    const auto expectNear = [&](const std::string& strName, double fValue, double fTolerance) {
        if (properties.Has(strName)) {
            EXPECT_NEAR(properties.Number(strName), fValue, fTolerance) << strName;
        }
    };
    // The tolerance is 0.2 seconds up to a length of 10 seconds and 2 percent beyond, so 1.2
    // seconds for a minute.
    if (probe.format.Text("duration") != "N/A" && sample.eKind != EKind::Image)
        expectNear("Duration", probe.format.Number("duration"), std::max(0.2, 0.02 * probe.format.Number("duration")));
    expectNear("VideoStreamCount", static_cast<double>(CountPictures(probe)), 0);
    expectNear("AudioStreamCount", static_cast<double>(probe.audio.size()), 0);
    // This list includes cover art, so if the transcoder states a width for a song, it is compared
    // with that of its first such stream.
    if (!probe.video.empty()) {
        expectNear("Width", probe.video[0].Number("width"), 0);
        expectNear("Height", probe.video[0].Number("height"), 0);
    }
    if (sample.eKind == EKind::Video && properties.Has("Framerate")) {
        // A variable rate may be given as the average or as the rate of the timestamps.
        const double fRate = properties.Number("Framerate");
        const auto isNear = [&](const std::string& strField) {
            return std::abs(fRate - probe.video[0].Number(strField)) <= 0.01 * fRate;
        };
        EXPECT_TRUE(isNear("r_frame_rate") || isNear("avg_frame_rate"))
            << "Framerate " << fRate << " against " << probe.video[0].Text("r_frame_rate") << " or "
            << probe.video[0].Text("avg_frame_rate");
    }
    if (sample.eKind == EKind::Audio && !probe.audio.empty())
        expectNear("SamplingFrequency", probe.audio[0].Number("sample_rate"), 0);
    const std::vector<CFields>& streams = sample.eKind == EKind::Video ? probe.video : probe.audio;
    // The rate compared is that of the first stream of the sample's own kind, not of the whole
    // file. ffprobe writes "N/A" where the stream does not give one.
    if (!streams.empty() && streams[0].Text("bit_rate") != "N/A" && sample.eKind != EKind::Image)
        expectNear("Bitrate", streams[0].Number("bit_rate"), 0.05 * streams[0].Number("bit_rate"));
}

// Width over height as the picture is shown.
double GetShape(const CFields& stream)
{
    // Pixels need not be square: 720 by 576 with pixels of 16:15 shows as 768 by 576, a shape of
    // 1.33. An absent ratio, "N/A" or one that starts with "0:" means unknown, and the pixels are
    // then taken as square.
    const std::string strPixel = stream.Text("sample_aspect_ratio");
    const double fPixel =
        strPixel.empty() || strPixel == "N/A" || strPixel.starts_with("0:") ? 1 : stream.Number("sample_aspect_ratio");
    return stream.Number("width") * fPixel / stream.Number("height");
}

// What a job made, held against what its input should have become.
void JudgeOutput(const SSample& sample, const SProbe& input, const SPlannedJob& planned)
{
    const fs::path& output = planned.job.output;
    DecodeFully(output);
    const SProbe probe = Probe(output);
    if (sample.eKind == EKind::Image) {
        ASSERT_EQ(probe.video.size(), 1U);
        EXPECT_EQ(probe.video[0].Text("codec_name"), planned.strCodec);
        // at() throws if the input has no picture stream, and JudgeJob turns the exception into a
        // failure of this job.
        const CFields& source = input.video.at(0);
        const SBox expected =
            Fit({static_cast<int>(source.Number("width")), static_cast<int>(source.Number("height"))}, planned.box);
        EXPECT_EQ(probe.video[0].Number("width"), expected.nWidth);
        EXPECT_EQ(probe.video[0].Number("height"), expected.nHeight);
        // JPEG blurs colour over blocks of 16 by 16 pixels, which can make much of a smaller picture.
        if (expected.nWidth * expected.nHeight >= 256 || planned.job.nFormat != JPG) {
            EXPECT_NEAR(MeasureColour(output), sample.fLooks, 8) << "the mean colour";
        }
        return;
    }

    // This relies on the order of the format values: the MPEG4 formats planned here must lie below
    // AAC, and AAC_128 must not.
    const bool bVideo = planned.job.nFormat < AAC;
    ASSERT_EQ(CountPictures(probe), bVideo ? 1U : 0U);
    // A video output carries one sound track at most: an input with three must give one, an input
    // with none must give none. The AAC job must give exactly one.
    const size_t nTracks = std::min<size_t>(input.audio.size(), 1);
    ASSERT_EQ(probe.audio.size(), bVideo ? nTracks : 1U);
    if (!probe.audio.empty()) {
        EXPECT_EQ(probe.audio[0].Text("codec_name"), "aac");
    }
    if (bVideo) {
        const CFields& picture = probe.video[0];
        EXPECT_EQ(picture.Text("codec_name"), planned.strCodec);
        EXPECT_GT(picture.Number("width"), 0);
        EXPECT_LE(picture.Number("width"), planned.box.nWidth);
        EXPECT_LE(picture.Number("height"), planned.box.nHeight);
        // Shapes are compared instead of sizes, because the output may be smaller than the box and
        // its pixels may not be square. The 3 percent leave room for sides rounded to whole
        // pixels.
        EXPECT_NEAR(GetShape(picture), GetShape(input.video[0]), 0.03 * GetShape(picture)) << "the shape";
        EXPECT_NEAR(MeasureBrightness(output), sample.fLooks, 10) << "the mean brightness";
    }
    const double fLength = input.format.Number("duration");
    // For an input of 60 seconds the output may differ by 0.3 + 1.8 = 2.1 seconds.
    EXPECT_NEAR(probe.format.Number("duration"), fLength, 0.3 + 0.03 * fLength) << "the length";
}

void JudgeJob(const SSample& sample, const SPlannedJob& planned, const SReport& report)
{
    SCOPED_TRACE(planned.strName + "\n" + report.strTranscript);
    const fs::path& output = planned.job.output;
    std::string strEnd = report.strResult;
    if (!report.strErrorRecord.empty())
        strEnd += " with a record";

    // The result "Crashed", which RunSample fills in for a step that died, fails here.
    EXPECT_TRUE(report.strResult == "Completed" || report.strResult == "NotSupported" || report.strResult == "Failed")
        << report.strResult;
    EXPECT_EQ(report.bSupported, report.strResult != "NotSupported") << "what IsSupported answered";
    if (report.strResult == "Failed") {
        EXPECT_FALSE(report.strErrorRecord.empty()) << "a failure without a record";
    }
    if (report.strResult != "Completed") {
        EXPECT_FALSE(fs::exists(output)) << "an output of a job that did not complete";
    }

    // The two demands are not mirror images. A sound file with a road must complete, and a file
    // without a road must not, sound or not. An unsound file with a road may end either way, as
    // long as the checks above hold.
    if (sample.IsSound() && planned.bRoad) {
        EXPECT_EQ(report.strResult, "Completed") << "a sound file with a road did not convert";
    }
    if (!planned.bRoad) {
        EXPECT_NE(report.strResult, "Completed") << "a file without a road converted";
    }

    if (report.strResult == "Completed" && fs::exists(output)) {
        // A failed EXPECT does not throw, so the number of recorded results before and after
        // JudgeOutput tells whether the output passed. The summary line needs to know that.
        const int nFailuresBefore = testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        try {
            // An output made from an input that ffprobe cannot read has nothing to be compared
            // with, and is counted as a failure.
            if (!sample.probe)
                throw std::runtime_error("ffprobe cannot read the input");
            JudgeOutput(sample, *sample.probe, planned);
        } catch (const std::exception& error) {
            ADD_FAILURE() << "the output does not hold up: " << error.what();
        }
        const int nFailuresAfter = testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        strEnd += nFailuresAfter == nFailuresBefore ? ", output decodes and fits" : ", OUTPUT FAULTY";
    } else if (report.strResult == "Completed") {
        ADD_FAILURE() << "completed without an output";
        strEnd += ", NO OUTPUT";
    }
    Summarise(sample, planned.strName, strEnd);
}

struct SRun {
    // The description's report comes first, then one for each job in the order of the plan.
    std::vector<SReport> reports;
    std::string strCrash; // when the driver crashed or hung
};

// One process for a sample's description and all its jobs. When it dies, each step is run alone to find the one.
SRun RunSample(const SSample& sample, const std::vector<SPlannedJob>& jobs, const SMachine& machine)
{
    std::vector<CArguments> steps = {{"describe", ToWindowsPath(sample.path)}};
    for (const SPlannedJob& planned : jobs)
        steps.push_back(ToSteps(planned.job));
    SRun run;
    try {
        CArguments all;
        for (const CArguments& step : steps)
            all = all + step;
        // The temporary CScratch lives until the whole statement is done, and so until RunDriver
        // has returned.
        run.reports = RunDriver(all, machine, CScratch().GetPath());
        return run;
    } catch (const std::exception& error) {
        // This stays set even if each step then succeeds on its own, so a crash that needs the
        // steps together still fails the test.
        run.strCrash = error.what();
    }
    run.reports.clear();
    for (const CArguments& step : steps) {
        try {
            // at(0) throws when the driver returns no report, which the handler below treats like
            // a crash.
            run.reports.push_back(RunDriver(step, machine, CScratch().GetPath()).at(0));
        } catch (const std::exception& error) {
            SReport& report = run.reports.emplace_back();
            report.strTranscript = error.what();
            report.strResult = "Crashed";
        }
    }
    return run;
}

std::vector<SSample> FindSamples(const fs::path& directory)
{
    std::vector<fs::path> paths;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(directory))
        if (entry.is_regular_file() && FindFileType(entry.path()))
            paths.push_back(entry.path());
    // A directory is iterated in no specified order. Sorting gives the samples the same numbers,
    // and the output the same order, from run to run.
    std::ranges::sort(paths);

    // Sized in advance so that each worker writes to elements of its own and the vector never
    // grows under them. That is why no lock is needed.
    std::vector<SSample> samples(paths.size());
    std::atomic<size_t> nNext = 0;
    std::vector<std::jthread> workers;
    // Half the hardware threads, but at least one: hardware_concurrency() may return 0 when the
    // number is unknown.
    for (unsigned n = 0; n < std::max(1U, std::thread::hardware_concurrency() / 2); ++n)
        workers.emplace_back([&] {
            // The atomic increment gives each index to one worker. A worker that is done takes the
            // next, so a long file does not hold up the others.
            for (size_t i = nNext++; i < paths.size(); i = nNext++)
                samples[i] = Examine(paths[i]);
        });
    // Destroying a jthread joins it. This has to happen before the return, or the samples would be
    // handed over while workers still write to them.
    workers.clear();
    return samples;
}

class RealFiles : public testing::TestWithParam<SMachine> {};

// At 32 bits too, which is what ships.
INSTANTIATE_TEST_SUITE_P(, RealFiles,
                         testing::Values(SMachine{"dicas"}, SMachine{"aricent"}, SMachine{"dicas", "7", 32},
                                         SMachine{"aricent", "7", 32}),
                         testing::PrintToStringParamName());

TEST_P(RealFiles, AreDescribedAndConvertedAsFfprobeFindsThem)
{
    const char* pszDirectory = std::getenv(kDirectoryVariable);
    if (pszDirectory == nullptr || *pszDirectory == '\0')
        GTEST_SKIP() << kDirectoryVariable << " names no directory of sample files; set it to try real files";
    const std::vector<SSample> samples = FindSamples(pszDirectory);
    ASSERT_FALSE(samples.empty()) << "no file below " << pszDirectory << " has an extension that the transcoder lists";

    // Lives to the end of the test, because JudgeJob opens the outputs long after the driver has
    // made them.
    const CScratch scratch;
    std::vector<std::vector<SPlannedJob>> plans;
    for (size_t i = 0; i < samples.size(); ++i) {
        // A directory for each index keeps apart samples whose jobs write the same file name, such
        // as "AAC_128.m4a".
        fs::create_directory(scratch / std::to_string(i));
        plans.push_back(PlanJobs(samples[i], scratch / std::to_string(i)));
    }

    std::vector<SRun> runs(samples.size());
    std::atomic<size_t> nNext = 0;
    std::vector<std::jthread> workers;
    for (unsigned n = 0; n < kProcessesAtOnce; ++n)
        workers.emplace_back([&] {
            for (size_t i = nNext++; i < samples.size(); i = nNext++)
                runs[i] = RunSample(samples[i], plans[i], GetParam());
        });
    // Waits for the workers, so that the checks below read finished runs and are made on the
    // test's own thread.
    workers.clear();

    for (size_t i = 0; i < samples.size(); ++i) {
        const SSample& sample = samples[i];
        SCOPED_TRACE(sample.path.string() + (sample.IsSound() ? "" : "\nffprobe finds it unsound: " + sample.strFault));
        EXPECT_EQ(runs[i].strCrash, "") << "the driver died";
        // Guards the indexing below: one report for the description and one for each job. A
        // mismatch ends the whole test, not just this sample.
        ASSERT_EQ(runs[i].reports.size(), plans[i].size() + 1);
        JudgeDescription(sample, runs[i].reports[0]);
        Summarise(sample, "description", runs[i].reports[0].strResult);
        for (size_t n = 0; n < plans[i].size(); ++n)
            JudgeJob(sample, plans[i][n], runs[i].reports[n + 1]);
        EXPECT_EQ(std::hash<std::string>()(ReadFile(sample.path)), sample.nContent) << "the file was changed";
    }
}

} // namespace
