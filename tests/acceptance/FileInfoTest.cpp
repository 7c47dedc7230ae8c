// GetInputFileInfo on real files, judged by ffprobe.
#include "tests/acceptance/support/Driver.h"
#include "tests/acceptance/support/Media.h"

#include <gmock/gmock.h>

#include <random>

namespace {

using testing::Contains;
using testing::HasSubstr;

// The trailing space matters here and in kSound: the pieces are joined as plain text and cut at
// blanks later, so without it the last option would run into the next one.
constexpr char kPicture[] = "-f lavfi -i testsrc2=size=176x144:rate=25:duration=3 ";
constexpr char kSound[] = "-f lavfi -i sine=sample_rate=44100:duration=3 ";

// Decides what ExpectAgreement wants of a file without video: on the Detector route a sampling
// frequency and a bitrate, on the Graph route neither, so that reporting one there fails the test.
enum ERoute { Detector, Graph };

// The Aricent codec defaults to the dicas one, so "aac" alone holds for both vendors, while "avc",
// "" expects no codec on Aricent. An empty recipe stands for the speech fixture itself.
struct SMediaCase {
    std::string strName;
    std::string strRecipe; // ffmpeg's arguments
    std::string strMIMEType;
    std::string strDicasCodec = {};
    std::string strAricentCodec = strDicasCodec;
    ERoute eRoute = Detector;
};

// The picture is ffmpeg's input 0 and the sound its input 1, which is what the -map options in the
// table refer to: "-map 1 -map 0" writes the sound first.
std::string Movie(const std::string& strArguments)
{
    return std::string(kPicture) + kSound + strArguments;
}

std::string Song(const std::string& strArguments)
{
    return kSound + strArguments;
}

// The extension picks ffmpeg's container unless the recipe has -f. In tracks.mp4 the maps give two
// video and three audio streams, and the second video stream is 64x48, so a width taken from the
// wrong stream shows up against the expected 176.
const SMediaCase kMediaCases[] = {
    {"song.mp3", Song("-b:a 96k"), "audio/mpeg"},
    {"song.wav", Song("-ac 2"), "audio/wav"},
    {"song.au", Song("-ar 8000"), "audio/wav"},
    {"song.aif", Song("-ar 22050"), "audio/wav"},
    {"song.m4a", Song("-b:a 64k"), "audio/mp4"},
    {"song.wma", Song("-b:a 64k"), "audio/x-ms-wma"},
    {"speech.amr", "", "audio/amr"},
    {"song.mp4", Song("-b:a 64k"), "audio/mp4", "aac"},
    {"speech.3gp", "-i speech.amr -c copy", "video/3gpp", "amr"},
    {"song.wmv", Song("-c:a wmav2"), "video/x-ms-wmv"},
    {"mpeg4.MP4", Movie("-c:v mpeg4 -b:v 300k"), "video/mp4", "mpeg-4"},
    {"avc.mp4", Movie("-c:v libx264 -r 30000/1001"), "video/mp4", "avc", ""},
    {"tracks.mp4", Movie("-map 0 -map 0 -map 1 -map 1 -map 1 -c:v mpeg4 -s:v:1 64x48"), "video/mp4", "mpeg-4"},
    {"silent.m4v", kPicture + std::string("-c:v mpeg4 -f mp4"), "video/m4v", "mpeg-4"},
    {"h263.3gp", Movie("-c:v h263 -c:a aac"), "video/3gpp", "h263", ""},
    {"mpeg4.3gpp", Movie("-c:v mpeg4 -c:a aac -f 3gp"), "video/3gpp", "mpeg-4"},
    {"movie.3g2", Movie("-c:v mpeg4 -c:a aac"), "video/3gpp2"},
    {"mpeg4.avi", Movie("-c:v mpeg4 -c:a libmp3lame"), "video/avi"},
    {"mjpeg.avi", Movie("-c:v mjpeg -pix_fmt yuvj420p -c:a pcm_s16le"), "video/avi"},
    {"mpeg1.mpg", Movie("-b:v 400k -minrate 400k -maxrate 400k -bufsize 400k"), "video/mpeg"},
    {"mpeg2.mpeg", Movie("-c:v mpeg2video -f vob"), "video/mpeg"},
    {"video-first.wmv", Movie("-c:v wmv2"), "video/x-ms-wmv", "WMV2"},
    {"audio-first.wmv", Movie("-map 1 -map 0 -c:v wmv1"), "video/x-ms-wmv", "WMV1"},
    {"silent.wmv", kPicture + std::string("-c:v wmv2"), "video/x-ms-wmv", "WMV2"},
    {"movie.asf", Movie("-c:v wmv2"), "video/x-ms-asf"},
    // The detector route leaves an MPEG file without video, and a .wmv file that is no ASF file, to the graph.
    {"song.mp2", Song(""), "video/mpeg", "", "", Graph},
    {"song.mpg", Song(""), "video/mpeg", "", "", Graph},
    {"avi.wmv", Movie("-map 0 -map 0 -map 1 -c:v mpeg4 -c:a libmp3lame -f avi"), "video/x-ms-wmv", "", "", Graph},
};

// The speech fixture is requested first because a recipe may read it as input; ffmpeg makes the
// other files.
fs::path MediaFixture(const SMediaCase& media)
{
    fs::path speech = SoxFixture("speech.amr", Split("-n -r 8000 -c 1 -t amr-nb"), Split("synth 3 sine 440"));
    if (media.strRecipe.empty())
        return speech;
    CArguments arguments = Split(media.strRecipe);
    // A recipe names its input by bare file name, as in "-i speech.amr -c copy". Only a whole
    // argument equal to that name is replaced by the full path.
    std::ranges::replace(arguments, speech.filename().string(), speech.string());
    return FfmpegFixture(media.strName, arguments);
}

// Throws on an unknown name, so a typing error in a test ends it with a clear message. The
// reference points into the static table and stays valid.
const SMediaCase& FindCase(const std::string& strName)
{
    const auto* pCase = std::ranges::find(kMediaCases, strName, &SMediaCase::strName);
    if (pCase == std::end(kMediaCases))
        throw std::runtime_error("no case " + strName);
    return *pCase;
}

fs::path MediaFixture(const std::string& strName)
{
    return MediaFixture(FindCase(strName));
}

// The size of 120x90 is what ExpectImage checks for, so the two must change together. With -update
// 1 ffmpeg accepts a plain file name for a single picture, without a number pattern.
fs::path ImageFixture(const std::string& strName)
{
    return FfmpegFixture(strName, Split("-f lavfi -i testsrc=size=120x90 -frames:v 1 -update 1"));
}

// Ticks off the properties of a report. Whatever is left over in the end should not have been there.
class CExpectedProperties {
public:
    // Starts with the types of all reported properties and ticks off the three that each described
    // file must have. The report is kept by reference and must outlive this object.
    CExpectedProperties(const SReport& report, const fs::path& file, const std::string& strMIMEType)
        : m_Report(report), m_Unchecked(report.propertyTypes)
    {
        EXPECT_EQ(report.strResult, "Described");
        Text("URI", ToWindowsPath(file));
        Text("ItemType", strMIMEType);
        const uintmax_t nSize = fs::file_size(file);
        // The type follows the value: 2147483647 still fits VT_I4, one byte more needs VT_I8. A
        // double holds sizes up to 2^53 exactly, so the comparison loses nothing.
        Number("Size", nSize <= INT32_MAX ? "VT_I4" : "VT_I8", static_cast<double>(nSize));
    }
    // A copy would carry the same open entries and report them a second time when it is destroyed.
    CExpectedProperties(const CExpectedProperties&) = delete;
    CExpectedProperties& operator=(const CExpectedProperties&) = delete;
    // The verdict on leftovers falls at the end of the scope, so callers declare their
    // SCOPED_TRACE before this object to have it still in force here.
    ~CExpectedProperties() { EXPECT_THAT(m_Unchecked, testing::IsEmpty()); }

    // An empty text, or the number 0, must not have been written.
    void Text(const std::string& strName, const std::string& strValue)
    {
        // An empty expected value skips Tick, so a property that was written after all stays in
        // m_Unchecked and fails in the destructor.
        if (!strValue.empty() && Tick(strName, "VT_BSTR")) {
            EXPECT_EQ(m_Report.properties.Text(strName), strValue);
        }
    }

    // Without a tolerance the value must match exactly. An expected 0 works like an empty text:
    // for a song, zero video streams means that VideoStreamCount must be absent.
    void Number(const std::string& strName, const std::string& strType, double fValue, double fTolerance = 0)
    {
        if (fValue != 0 && Tick(strName, strType)) {
            EXPECT_NEAR(m_Report.properties.Number(strName), fValue, fTolerance) << strName;
        }
    }

    // Drops a property without checking its type or value, so it may be present or not.
    void Allow(const std::string& strName) { m_Unchecked.erase(strName); }

private:
    // For a missing property, operator[] inserts an empty type, which fails the comparison; the
    // erase then removes that entry too, so the destructor does not complain again. The result
    // keeps callers from reading a value that is not there.
    bool Tick(const std::string& strName, const std::string& strType)
    {
        EXPECT_EQ(m_Unchecked[strName], strType) << "the type of " << strName;
        m_Unchecked.erase(strName);
        return m_Report.properties.Has(strName);
    }

    const SReport& m_Report;
    std::map<std::string, std::string> m_Unchecked;
};

// Where ffprobe knows no bitrate, the report may give one or not. Otherwise it must lie within 5
// percent: for 96000, between 91200 and 100800.
void ExpectBitrate(CExpectedProperties& expected, const CFields& stream)
{
    if (stream.Text("bit_rate") == "N/A")
        expected.Allow("Bitrate");
    else
        expected.Number("Bitrate", "VT_I4", stream.Number("bit_rate"), 0.05 * stream.Number("bit_rate"));
}

// Builds the expectations from ffprobe's view of the same fixture; only the MIME type, the codec
// and the route come from the table. What is not expected here must not be in the report.
void ExpectAgreement(const SReport& report, const SMediaCase& media, const SMachine& machine)
{
    SCOPED_TRACE(media.strName + "\n" + report.strTranscript);
    const fs::path file = MediaFixture(media);
    const SProbe probe = Probe(file);
    CExpectedProperties expected(report, file, media.strMIMEType);

    EXPECT_EQ(report.strClass, probe.video.empty() ? "Audio" : "Video");
    expected.Number("Duration", "VT_R8", probe.format.Number("duration"), 0.2);
    expected.Text("Codec", machine.strVendor == "dicas" ? media.strDicasCodec : media.strAricentCodec);
    expected.Number("VideoStreamCount", "VT_INT", static_cast<double>(probe.video.size()));
    expected.Number("AudioStreamCount", "VT_INT", static_cast<double>(probe.audio.size()));
    if (!probe.video.empty()) {
        expected.Number("Width", "VT_I4", probe.video[0].Number("width"));
        expected.Number("Height", "VT_I4", probe.video[0].Number("height"));
        // The tolerance is tight enough to tell 30000/1001, about 29.97, from a rounded 30.
        expected.Number("Framerate", "VT_R8", probe.video[0].Number("r_frame_rate"), 0.01);
        ExpectBitrate(expected, probe.video[0]);
    } else if (media.eRoute == Detector) {
        // Reached only without video, so the file must have an audio stream, or the index is out
        // of range. A new table row without video has to keep to this.
        expected.Number("SamplingFrequency", "VT_R8", probe.audio[0].Number("sample_rate"));
        ExpectBitrate(expected, probe.audio[0]);
    }
}

// Describes all files in one driver run and pairs reports with cases by position, so files and
// cases must keep the same order. A missing report makes at() throw.
void ExpectAllAgree(const std::vector<SMediaCase>& cases, const SMachine& machine)
{
    std::vector<fs::path> files;
    files.reserve(cases.size());
    for (const SMediaCase& media : cases)
        files.push_back(MediaFixture(media));
    const std::vector<SReport> reports = DescribeFiles(files, machine);
    for (size_t i = 0; i < cases.size(); ++i)
        ExpectAgreement(reports.at(i), cases[i], machine);
}

// Besides the properties common to all files, an image may report its width and height and nothing
// else.
void ExpectImage(const fs::path& file, const std::string& strMIMEType, const SMachine& machine = {})
{
    const SReport report = DescribeFile(file, machine);
    SCOPED_TRACE(report);
    EXPECT_EQ(report.strClass, "Image");
    CExpectedProperties expected(report, file, strMIMEType);
    expected.Number("Width", "VT_I4", 120);
    expected.Number("Height", "VT_I4", 90);
}

// An empty strClass is the expectation for a file that is taken for neither image, audio nor
// video.
void ExpectGeneric(const fs::path& file, const std::string& strMIMEType, const std::string& strClass,
                   const SMachine& machine = {})
{
    const SReport report = DescribeFile(file, machine);
    SCOPED_TRACE(report);
    EXPECT_EQ(report.strClass, strClass);
    // The object does all its work in its constructor and destructor: it ticks off URI, ItemType
    // and Size, then fails on anything more, such as a Width.
    const CExpectedProperties nothingMore(report, file, strMIMEType);
}

// Growing the file by resizing writes no data, so where the file system supports sparse files, 5
// GB take up next to no disk space.
fs::path SparseFile(const fs::path& path, uintmax_t nSize)
{
    WriteFile(path, "");
    fs::resize_file(path, nSize);
    return path;
}

// All that the driver's process read, by the kernel's count, while it described the file.
double CountBytesRead(const fs::path& file)
{
    const CScratch scratch;
    // Bash takes the count file as $0 and the driver's command as "$@". The shell's own io entry
    // includes children it has waited for, and its first line, rchar, counts bytes read even when
    // they came from the cache. After a failed driver no count is written.
    const CArguments launcher = {"bash", "-c", R"("$@" && head -1 /proc/$$/io >"$0")", scratch / "count"};
    const SReport report = RunDriver({"describe", ToWindowsPath(file)}, {}, scratch.GetPath(), launcher).at(0);
    // Guards the measurement: a description that gave up early would read little and pass the
    // limit for the wrong reason.
    EXPECT_TRUE(report.properties.Has("Duration")) << report;
    // The line reads "rchar: 12345", so the second word is the number.
    return std::stod(Split(ReadFile(scratch / "count")).at(1));
}

// Collects broken files through the Add methods, then has them described together by ExpectItems.
// The files lie in the object's own scratch directory, so names must differ within one object, or
// a later file overwrites an earlier one.
class CDamagedFiles {
public:
    void AddEmptyAndNoise(const std::string& strExtensions)
    {
        std::mt19937 random(1); // NOLINT(cert-msc32-c,cert-msc51-cpp): the same noise on every run
        std::string strNoise(50'000, '\0');
        // Each random number gives one byte, its lowest. The same 50,000 bytes are used for all
        // extensions.
        std::ranges::generate(strNoise, [&] { return static_cast<char>(random()); });
        for (const std::string& strExtension : Split(strExtensions)) {
            Add("empty." + strExtension, "");
            Add("noise." + strExtension, strNoise);
        }
    }

    // One inside the header, and one halfway.
    void AddCuts(const fs::path& whole)
    {
        const std::string strBytes = ReadFile(whole);
        // The length goes in front of the name so that the extension survives: a 30,000-byte
        // avc.mp4 gives 40avc.mp4 and 15000avc.mp4.
        for (const size_t nKept : {size_t{40}, strBytes.size() / 2})
            Add(std::to_string(nKept) + whole.filename().string(), strBytes.substr(0, nKept));
    }

    // Asks only that an item with the right size comes back, whatever else was found in the
    // damaged data. The size is compared as text, so an empty file must report "0".
    void ExpectItems(const SMachine& machine = {}) const
    {
        const std::vector<SReport> reports = DescribeFiles(m_Files, machine);
        for (size_t i = 0; i < m_Files.size(); ++i)
            EXPECT_EQ(reports.at(i).properties.Text("Size"), std::to_string(fs::file_size(m_Files[i]))) << m_Files[i];
    }

private:
    void Add(const std::string& strName, const std::string& strBytes)
    {
        // emplace_back returns the stored path, so the file is listed and written in one step.
        WriteFile(m_Files.emplace_back(m_Scratch / strName), strBytes);
    }

    CScratch m_Scratch;
    std::vector<fs::path> m_Files;
};

class FileInfoByVendor : public testing::TestWithParam<SMachine> {};

// gtest forms the test names from the machine's printed form, which must be distinct for each
// value and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(, FileInfoByVendor, testing::Values(SMachine{"dicas"}, SMachine{"aricent"}),
                         testing::PrintToStringParamName());

TEST_P(FileInfoByVendor, AgreesWithFfprobe)
{
    ExpectAllAgree({std::begin(kMediaCases), std::end(kMediaCases)}, GetParam());
}

TEST_P(FileInfoByVendor, GivesAnItemForADamagedFileOfTheVendorsSource)
{
    CDamagedFiles files;
    files.AddEmptyAndNoise("mp4 3gp");
    // One intact file for each of the extensions mp4, m4v, 3gp and 3gpp, cut twice each.
    for (const std::string& strName : Split("avc.mp4 silent.m4v h263.3gp mpeg4.3gpp"))
        files.AddCuts(MediaFixture(strName));
    files.ExpectItems(GetParam());
}

TEST(FileInfo, GivesAnItemForAnEmptyOrRandomFile)
{
    CDamagedFiles files;
    // The extensions mp4 and 3gp are missing here because the test by vendor covers them.
    files.AddEmptyAndNoise("mp3 wav au aif mpg mpeg mp2 mp2v m4v m4a aac amr avi mov wmv wma asf dvr-ms 3gpp 3g2 divx "
                           "vob flac ogg oga ogv ac3 rm ra ram rv rmvb flv mid mkv mka jpg jpeg bmp gif png tif tiff");
    files.ExpectItems();
}

TEST(FileInfo, GivesAnItemForATruncatedFile)
{
    CDamagedFiles files;
    for (const std::string& strName : Split("song.mp3 song.wav song.au song.aif song.m4a song.wma speech.amr song.mp2 "
                                            "mpeg4.avi mpeg1.mpg mpeg2.mpeg video-first.wmv movie.asf"))
        files.AddCuts(MediaFixture(strName));
    for (const std::string& strExtension : Split("jpg bmp gif png tif"))
        files.AddCuts(ImageFixture("picture." + strExtension));
    // The empty recipe leaves the codecs to ffmpeg's defaults for each container.
    for (const std::string& strExtension : Split("mov vob ogv flv mkv rm"))
        files.AddCuts(FfmpegFixture("movie." + strExtension, Split(Movie(""))));
    for (const std::string& strExtension : Split("aac flac ac3"))
        files.AddCuts(FfmpegFixture("song." + strExtension, Split(Song(""))));
    files.ExpectItems();
}

TEST(FileInfo, MeasuresImages)
{
    // The kind serves as both extension and MIME subtype, hence jpeg and not jpg.
    for (const std::string& strKind : Split("jpeg bmp gif png"))
        ExpectImage(ImageFixture("picture." + strKind), "image/" + strKind);
}

// A picture whose uncompressed pixels hold, by chance, two headers of MP3 frames one frame apart, the second cut short
// by the end of the file. A reader too ready to guess takes it for sound.
TEST(FileInfo, TakesNoPictureForSound)
{
    constexpr char kHeader[] = "\xFF\xFB\x90\x64"; // MPEG-1 Layer III, 128 kbit/s at 44.1 kHz: 417 bytes a frame
    // 144 * 128000 / 44100 is 417.96, and a frame without padding drops the fraction.
    constexpr size_t kFrameBytes = 417;
    constexpr size_t kPixelBytes = 16 * 16 * 3;
    std::string strFile = ReadFile(FfmpegFixture(
        "black.tif",
        Split("-f lavfi -i color=black:s=16x16,format=rgb24 -frames:v 1 -c:v tiff -compression_algo raw")));
    // The pixels follow the file's header of 8 bytes.
    ASSERT_EQ(strFile.substr(8, kPixelBytes), std::string(kPixelBytes, '\0'));
    // The pixels take up bytes 8 to 775. The second header lands at 8 + 768 - 32 = 744 and the
    // first at 744 - 417 = 327, both inside them. The second frame would end at 1161, and the
    // assertion below makes sure that this is past the end of the file.
    const size_t nSecond = 8 + kPixelBytes - 32;
    ASSERT_GT(nSecond + kFrameBytes, strFile.size());
    // Four bytes replace four, so the offsets stored in the TIFF file stay right.
    strFile.replace(nSecond - kFrameBytes, 4, kHeader);
    strFile.replace(nSecond, 4, kHeader);
    const CScratch scratch;
    WriteFile(scratch / "picture.tif", strFile);
    ExpectGeneric(scratch / "picture.tif", "image/tiff", "Image");
}

TEST(FileInfo, FallsBackOnNameAndSize)
{
    const CScratch scratch;
    for (const char* pszName : {"notes.txt", "notes.jpg", "notes.m4a", "notes.mp4"})
        WriteFile(scratch / pszName, "This is no media file.");
    ExpectGeneric(scratch / "notes.txt", "application/octet-stream", "");
    ExpectGeneric(scratch / "notes.jpg", "image/jpeg", "Image");
    ExpectGeneric(scratch / "notes.m4a", "audio/mp4", "Audio");
    ExpectGeneric(scratch / "notes.mp4", "video/mp4", "Video");
}

TEST(FileInfo, SizeOutgrowsItsType)
{
    const CScratch scratch;
    // The first size is the largest for VT_I4, the second the smallest for VT_I8, and the third
    // exceeds even 32 unsigned bits. Each round empties the same file and grows it anew.
    for (const uintmax_t nSize : {0x7FFF'FFFFULL, 0x8000'0000ULL, 5'000'000'000ULL})
        ExpectGeneric(SparseFile(scratch / "huge.bin", nSize), "application/octet-stream", "");
}

// Ogg's checksum of a page, taken with the checksum's own four bytes at zero.
void SignOggPage(std::string& strFile, size_t nPage)
{
    // Byte 26 of the page header counts the segments, and a table with one length byte for each
    // follows at 27. One segment of 30 bytes makes a page of 27 + 1 + 30 = 58. The casts keep
    // lengths above 127 from turning negative.
    const size_t nSegments = static_cast<unsigned char>(strFile.at(nPage + 26));
    size_t nLength = 27 + nSegments;
    for (size_t n = 0; n < nSegments; ++n)
        nLength += static_cast<unsigned char>(strFile.at(nPage + 27 + n));
    strFile.replace(nPage + 22, 4, 4, '\0');
    uint32_t nCrc = 0;
    for (const char ch : std::string_view(strFile).substr(nPage, nLength)) {
        // Ogg's CRC runs from the highest bit down, starts at 0 and has no final inversion, so the
        // common reflected CRC-32 of zip files would give another value.
        nCrc ^= static_cast<uint32_t>(static_cast<unsigned char>(ch)) << 24;
        for (int nBit = 0; nBit < 8; ++nBit)
            nCrc = nCrc & 0x8000'0000U ? nCrc << 1 ^ 0x04C1'1DB7U : nCrc << 1;
    }
    // The checksum is stored with its lowest byte first.
    for (size_t n = 0; n < 4; ++n)
        strFile[nPage + 22 + n] = static_cast<char>(nCrc >> 8 * n);
}

TEST(FileInfo, GivesNoBitrateWhereTheFileLeavesItUnset)
{
    // The Vorbis header's nominal rate, after its version, channels, sampling rate and highest rate, is left unset.
    std::string strFile = ReadFile(FfmpegFixture("song.oga", Split(Song("-c:a libvorbis"))));
    // The marker takes 7 bytes and the fields before the nominal rate 4 + 1 + 4 + 4, so the rate
    // starts 20 bytes after the marker does.
    const size_t nNominal = strFile.find("\x01vorbis") + 7 + 4 + 1 + 4 + 4;
    // Lowest byte first, this is 0xFFFFFFFE: 4294967294 unsigned, as ffprobe prints it below, or
    // -2 signed.
    strFile.replace(nNominal, 4, "\xFE\xFF\xFF\xFF");
    // The edit invalidates the checksum of its page, and a demuxer may reject such a page. The
    // identification header is in the first page, at offset 0.
    SignOggPage(strFile, 0);
    const CScratch scratch;
    WriteFile(scratch / "unset.oga", strFile);
    // Proves that the edit hit the right field and that the file is still readable.
    ASSERT_EQ(Probe(scratch / "unset.oga").audio.at(0).Text("bit_rate"), "4294967294");

    const SReport report = DescribeFile(scratch / "unset.oga");
    EXPECT_NEAR(report.properties.Number("Duration"), 3, 0.1) << report;
    EXPECT_FALSE(report.properties.Has("Bitrate")) << report;
}

TEST(FileInfo, MissingFileIsAnError)
{
    const CScratch scratch;
    const SReport report = DescribeFile(scratch / "gone.mp4");
    EXPECT_EQ(report.strResult, "Failed");
    // This is the HRESULT of ERROR_FILE_NOT_FOUND. The cast makes it negative, as the reported
    // codes are signed.
    EXPECT_THAT(report.errorCodes, Contains(static_cast<int32_t>(0x80070002)));
    EXPECT_THAT(report.strErrorRecord, HasSubstr("gone.mp4"));
}

TEST(FileInfo, LeavesTheFileUnchangedAndUnlocked)
{
    const CScratch scratch;
    std::vector<fs::path> originals = {ImageFixture("picture.png"), ImageFixture("picture.tif")};
    for (const SMediaCase& media : kMediaCases)
        originals.push_back(MediaFixture(media));
    // A day back, so that even a rewrite with the same bytes would show in the time stamp.
    const auto written = fs::file_time_type::clock::now() - std::chrono::hours(24);

    CArguments steps;
    for (const fs::path& original : originals) {
        fs::copy_file(original, scratch / original.filename());
        // Has to follow the copy, which gives the new file a time of its own.
        fs::last_write_time(scratch / original.filename(), written);
        steps = steps + CArguments{"describe", ToWindowsPath(scratch / original.filename()), "lock"};
    }
    RunDriver(steps, {}, CScratch().GetPath());

    for (const fs::path& original : originals) {
        EXPECT_TRUE(ReadFile(scratch / original.filename()) == ReadFile(original)) << original;
        EXPECT_TRUE(fs::last_write_time(scratch / original.filename()) == written) << original;
    }
}

TEST(FileInfo, ReadsLittleOfALongFile)
{
    constexpr double kLongSize = 40e6;
    for (const std::string& strName :
         Split("song.mp3 song.wav speech.amr song.mp2 mpeg4.MP4 mjpeg.avi mpeg1.mpg video-first.wmv")) {
        const CScratch scratch;
        const fs::path brief = MediaFixture(strName);
        // ffmpeg plays the input once more than -stream_loop says, which makes up for the fraction
        // cut off here: a file of 48,000 bytes gets 833 loops and 834 passes, about 40 MB.
        const auto nLoops = static_cast<int>(kLongSize / static_cast<double>(fs::file_size(brief)));
        RunCleanly(Split("ffmpeg -v fatal -stream_loop " + std::to_string(nLoops) + " -i")
                   + CArguments{brief, "-c", "copy", scratch / strName});

        DescribeFile(brief); // so that starting Wine is not counted
        const auto fSize = static_cast<double>(fs::file_size(scratch / strName));
        // Subtracting the count for the short file cancels what the driver reads just to start and
        // run. What remains must stay below a quarter of the long file, about 10 MB.
        EXPECT_LT(CountBytesRead(scratch / strName) - CountBytesRead(brief), fSize / 4) << strName;
    }
}

TEST(FileInfo, ServerWorksWithoutTheWindowsMediaRuntime)
{
    // objdump -p lists the import table. A library named there would have to be present for the
    // server to load at all.
    EXPECT_THAT(RunCleanly({"x86_64-w64-mingw32-objdump", "-p", GetSourceDirectory() / "build/x64/QTranscoder.dll"}),
                testing::Not(HasSubstr("wmvcore")));

    // The test removes a system library, so it works in Wine prefixes of its own and leaves those
    // of other tests intact.
    const CScratch prefixes;
    const CScratch scratch;
    const auto run = [&](const CArguments& steps) {
        return RunDriver(steps, {}, scratch.GetPath(), {"env", "WINE_RUN_PREFIX=" + prefixes.GetPath().string()});
    };
    const CArguments describe = {"describe", ToWindowsPath(MediaFixture("video-first.wmv"))};
    // This run also sets up the prefix that is changed below, and shows that the codec is reported
    // while the library is in place.
    ASSERT_EQ(run(describe).at(0).properties.Text("Codec"), "WMV2");

    // Wine's DMO wrapper needs the library too, so it stays on the search path, where the server must not look.
    const fs::path windows = fs::directory_iterator(prefixes.GetPath())->path() / "drive_c/windows";
    fs::rename(windows / "system32/wmvcore.dll", windows / "wmvcore.dll");
    // Without the library the description loses its codec but keeps the width, and a transcoding
    // job still completes.
    const auto reports = run(describe + ToSteps({MediaFixture("song.mp3"), scratch / "song.m4a", AAC_64}));
    EXPECT_EQ(reports.at(0).properties.Text("Width"), "176");
    EXPECT_FALSE(reports.at(0).properties.Has("Codec"));
    EXPECT_EQ(reports.at(1).strResult, "Completed") << reports.at(1);
}

TEST(FileInfo, EveryRouteWorksAt32Bits)
{
    const SMachine machine{.nBits = 32};
    const CScratch scratch;
    // The cases cover both routes, avi.wmv being the one for the graph. The picture and the file
    // of 5 GB, whose size does not fit 32 bits, follow separately.
    ExpectAllAgree({FindCase("avc.mp4"), FindCase("song.mp3"), FindCase("video-first.wmv"), FindCase("avi.wmv")},
                   machine);
    ExpectImage(ImageFixture("picture.png"), "image/png", machine);
    ExpectGeneric(SparseFile(scratch / "huge.bin", 5'000'000'000), "application/octet-stream", "", machine);
}

} // namespace
