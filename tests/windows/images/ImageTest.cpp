/*
 * Checks CKImage and CKImageProcessor against pictures computed pixel by pixel. A typical test
 * paints a source from a function of x and y, sends it through a resize, a stretch or a save and
 * load, and reads the result back as one flat vector of 0xAARRGGBB values. Depth, row order and
 * colour table vanish in that vector, so images stored differently can be compared directly.
 * Refused input is checked by the code of the first error recorded and by the state in which the
 * image is left.
 */
#include "foundation/KBufHGlobal.h"
#include "foundation/KImageProcessor.h"
#include "tests/windows/support/ErrorRecord.h"

#include <gmock/gmock.h>

#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <thread>

using testing::AllOf;
using testing::Each;
using testing::ElementsAre;
using testing::Ge;
using testing::Le;

namespace {

// Colours are written 0xAARRGGBB.
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kWhite = 0xFFFFFFFF;
// Both colours survive 16 bits, where a channel keeps five: 0x84 is 132, becomes 16, and widens
// again to 16 * 8 + 16 / 4 = 132. Tests can therefore expect the same values at all the depths
// below.
constexpr uint32_t kOrange = 0xFFFF8400;
constexpr uint32_t kAzure = 0xFF0084FF;
constexpr int kDepths[] = {1, 4, 8, 16, 24, 32};

using CPainter = std::function<uint32_t(int x, int y)>;

// Up to 8 bits, the colours go into the table in the order of their appearance.
void Paint(CKImage& image, CSize size, int nBPP, const CPainter& painter, bool bAlpha = false)
{
    // The palette indices below are or-ed into their bytes, so this relies on Create handing out
    // zeroed pixels.
    image.Create(size, nBPP, bAlpha);
    std::vector<uint32_t> table;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            // Without alpha, the fourth byte is left at zero.
            uint32_t nPixel = painter(x, y) & (bAlpha ? ~0U : 0xFFFFFF);
            BYTE* pPixel = image.GetRow(y) + x * nBPP / 8;
            if (nBPP <= 8) {
                // The leftmost pixel takes the highest bits of a byte. At 4 bits, x = 1 gives byte
                // 0 and a shift of 8 - 4 - 4 = 0, the low half; at 1 bit, x = 3 gives a shift of
                // 4.
                if (std::ranges::count(table, nPixel) == 0)
                    table.push_back(nPixel);
                *pPixel |= (std::ranges::find(table, nPixel) - table.begin()) << (8 - nBPP - x * nBPP % 8);
                continue;
            }
            // Five bits per channel, red on top: kOrange, 0xFF8400, becomes 0x7C00 | 0x200 =
            // 0x7E00.
            if (nBPP == 16)
                nPixel = (nPixel >> 9 & 0x7C00) | (nPixel >> 6 & 0x3E0) | (nPixel >> 3 & 0x1F);
            std::memcpy(pPixel, &nPixel, nBPP / 8);
        }
    }
    image.SetColorTable({reinterpret_cast<const RGBQUAD*>(table.data()), table.size()});
}

std::vector<uint32_t> GetPixels(const CImage& image)
{
    std::vector<uint32_t> pixels;
    std::vector<RGBQUAD> row(image.GetWidth());
    for (int y = 0; y < image.GetHeight(); ++y) {
        image.ReadRow(y, row);
        for (const RGBQUAD& pixel : row)
            pixels.push_back(std::bit_cast<uint32_t>(pixel));
    }
    return pixels;
}

uint32_t Checkered(int x, int y)
{
    return (x + y) % 2 ? kAzure : kOrange;
}

// The level must stay within 0 to 255, or it carries into the next channel; 120 gives 0xFF787878.
uint32_t Grey(int nLevel)
{
    return kBlack | 0x010101U * nLevel;
}

// A failed save ends just this helper, not the calling test, and leaves the result as it was.
void SaveAndLoad(const CKImage& source, REFGUID format, CKImage& result)
{
    const CComPtr<IStream> pStream = CKBufHGlobal().DetachStream();
    ASSERT_EQ(source.Save(pStream, format), S_OK);
    result.Load(pStream);
}

TEST(Image, CreateRefusesWhatIsNoBitmapAndLeavesTheImageEmpty)
{
    // A negative height is accepted elsewhere as top-down, a negative width is not. 0x8000 by
    // 0x8000 pixels of 4 bytes make 2^32 bytes, which wraps to zero in 32 bits, and INT_MIN has no
    // positive counterpart in an int.
    for (const auto& [nWidth, nHeight, nBPP] : std::initializer_list<std::array<int, 3>>{
             {0, 0, 24}, {5, 0, 24}, {-5, 5, 24}, {5, 5, 7}, {0x8000, 0x8000, 32}, {INT_MAX, INT_MIN, 32}}) {
        CKImage image;
        // Starts from a valid bitmap, so an image that is empty afterwards was emptied by the
        // failed call.
        image.Create(1, 1, 24, false);
        EXPECT_EQ(RecordRaisedBy([&] { image.Create(nWidth, nHeight, nBPP, false); }).First().nCode, 1010)
            << nWidth << "x" << nHeight;
        EXPECT_TRUE(image.IsNull());
    }
}

TEST(Image, AnEmptyImageCopiesAsEmptyAndCannotBeStretched)
{
    const CKImage empty;
    CKImage image;
    image.Create(2, 2, 24, false);
    EXPECT_EQ(RecordRaisedBy([&] { empty.Stretch(image); }).First().nCode, 1010);
    EXPECT_TRUE(image.Copy(empty).IsNull());
}

TEST(Image, LoadingWhatIsNoImageDropsTheBitmap)
{
    const CComPtr<IStream> pStream = CKBufHGlobal().DetachStream();
    pStream->Write("no image at all", 15, nullptr);
    CKImage image;
    image.Create(2, 2, 24, false);
    EXPECT_EQ(RecordRaisedBy([&] { image.Load(pStream); }).First().nCode, HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    EXPECT_TRUE(image.IsNull());
}

// A 32-bit bitmap file, bottom-up, whose header of the fifth version names masks for the four channels.
CComPtr<IStream> WriteMaskedBitmap(int nWidth, const std::vector<uint32_t>& pixels)
{
    const auto nHeight = static_cast<LONG>(pixels.size() / nWidth);
    BITMAPV5HEADER info{};
    info.bV5Size = sizeof info;
    info.bV5Width = nWidth;
    info.bV5Height = nHeight;
    info.bV5Planes = 1;
    info.bV5BitCount = 32;
    info.bV5Compression = BI_BITFIELDS;
    info.bV5RedMask = 0x00FF0000;
    info.bV5GreenMask = 0x0000FF00;
    info.bV5BlueMask = 0x000000FF;
    info.bV5AlphaMask = 0xFF000000;
    BITMAPFILEHEADER file{};
    file.bfType = 'B' | 'M' << 8;
    // The pixels follow the two headers directly, at 14 + 124 = 138 bytes; six pixels make a file
    // of 162.
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = static_cast<DWORD>(file.bfOffBits + pixels.size() * 4);

    CComPtr<IStream> pStream = CKBufHGlobal().DetachStream();
    pStream->Write(&file, sizeof file, nullptr);
    pStream->Write(&info, sizeof info, nullptr);
    for (LONG y = nHeight - 1; y >= 0; --y)
        pStream->Write(&pixels[static_cast<size_t>(y) * nWidth], nWidth * 4, nullptr);
    return pStream;
}

// GDI+ leaves the alpha out, as writers that fill no alpha leave it at zero.
TEST(Image, ABitmapFileKeepsTheAlphaThatItsHeaderNames)
{
    const std::vector<uint32_t> pixels = {0xFFE62816, 0x8014B446, 0x001E3CD2, 0x40FFFFFF, 0xC0000000, 0xFFFAD814};
    CKImage image;
    image.Load(WriteMaskedBitmap(3, pixels));
    EXPECT_TRUE(image.HasAlpha());
    EXPECT_EQ(GetPixels(image), pixels);

    std::vector<uint32_t> unfilled = pixels;
    std::ranges::for_each(unfilled, [](uint32_t& nPixel) { nPixel &= 0xFFFFFF; });
    image.Load(WriteMaskedBitmap(3, unfilled));
    EXPECT_FALSE(image.HasAlpha());
    EXPECT_THAT(GetPixels(image), ElementsAre(0xFFE62816, 0xFF14B446, 0xFF1E3CD2, kWhite, kBlack, 0xFFFAD814));
}

// The width ends inside a byte at 1 and 4 bits, and the source is stored top-down.
TEST(Image, ResizingToTheOwnSizeCopiesDepthAndPixels)
{
    for (const int nBPP : kDepths) {
        SCOPED_TRACE(nBPP);
        CKImage source;
        Paint(source, {11, -4}, nBPP, Checkered);
        CKImage result;
        // Equal sizes are a plain copy, whatever the sign of the height, so the 24 bits asked for
        // here must not take effect.
        CKImageProcessor::ResizeImage(result, source, {11, 4}, 24);
        EXPECT_EQ(result.GetBPP(), nBPP);
        EXPECT_EQ(GetPixels(result), GetPixels(source));
    }
}

// Shrunk, shrunk along one side, enlarged, and both at once.
TEST(Image, ResizedImagesKeepTheirColoursAndStayOpaque)
{
    for (const int nBPP : kDepths) {
        for (const CSize size : {CSize{6, 4}, {12, 2}, {6, 8}, {24, 16}, {24, 2}}) {
            SCOPED_TRACE(testing::Message() << nBPP << " bits to " << size.cx << "x" << size.cy);
            // Halves each side at the same place for any even size: in a width of 12, x = 5 gives
            // 10 / 12 = 0 and x = 6 gives 1. The scaled edges thus fall between pixels, and no
            // mixed colour is due.
            const auto quarters = [](CSize whole) {
                return [=](int x, int y) { return Checkered(2 * x / whole.cx, 2 * y / whole.cy); };
            };
            CKImage source;
            Paint(source, {12, 8}, nBPP, quarters({12, 8}));
            CKImage expected;
            Paint(expected, size, 24, quarters(size));

            CKImage result;
            CKImageProcessor::ResizeImageWithQuality(result, source, size);
            // With quality, an image with a colour table becomes 24 bits, as blended colours need
            // not be in the table.
            EXPECT_EQ(result.GetBPP(), nBPP <= 8 ? 24 : nBPP);
            EXPECT_EQ(GetPixels(result), GetPixels(expected));
            CKImageProcessor::ResizeImage(result, source, size, 32);
            EXPECT_EQ(GetPixels(result), GetPixels(expected));
        }
    }
}

TEST(Image, LoadedImagesStretchOntoEachOtherWithTheirAlpha)
{
    const auto painter = [](int nScale) {
        // The alpha varies as well: x = 2, y = 1 at scale 1 gives 0x306090C1. Partly transparent
        // pixels must arrive as they are, not blended with the destination.
        return [=](int x, int y) { return 0x10203040U * (1 + x / nScale) + y / nScale; };
    };
    CKImage painted;
    CKImage source;
    CKImage destination;
    Paint(painted, {3, 2}, 32, painter(1), true);
    SaveAndLoad(painted, kImageFormatPNG, source);
    painted.Create(6, 4, 32, true);
    SaveAndLoad(painted, kImageFormatPNG, destination);

    source.Stretch(destination);
    Paint(painted, {6, 4}, 32, painter(2), true);
    EXPECT_EQ(GetPixels(destination), GetPixels(painted));
}

TEST(Image, ShrinkingAveragesFineDetail)
{
    for (const int nBPP : kDepths) {
        CKImage source;
        Paint(source, {100, 75}, nBPP, [](int x, int y) { return (x + y) % 2 ? kWhite : kBlack; });
        CKImage result;
        CKImageProcessor::ResizeImageWithQuality(result, source, {16, 12});
        // A cell spans 6.25 pixels each way, so black and white need not balance exactly and the
        // mean may stray a little from 127.5.
        EXPECT_THAT(GetPixels(result), Each(AllOf(Ge(Grey(120)), Le(Grey(135))))) << nBPP;
    }
}

TEST(Image, ShrinkingSharesAPixelBetweenTheTwoThatItLiesUnder)
{
    CKImage source;
    Paint(source, {3, 3}, 24, [](int x, int y) { return Grey(x == 1 && y > 0 ? 90 : 0); });
    CKImage result;
    CKImageProcessor::ResizeImage(result, source, {2, 2}, 24);
    // A cell covers 1.5 by 1.5 pixels, an area of 2.25. The upper ones take a quarter of one 90,
    // 22.5 / 2.25 = 10; the lower ones take a quarter and a half, 67.5 / 2.25 = 30.
    EXPECT_THAT(GetPixels(result), ElementsAre(Grey(10), Grey(10), Grey(30), Grey(30)));
}

TEST(Image, TheBoxFilterAveragesAlphaLikeTheColours)
{
    CKImage source;
    const auto painter = [](int x, int y) { return 0x01010101U * (10 * x + 100 * y); };
    Paint(source, {4, 3}, 32, painter, true);
    CKImage result;
    CKImageProcessor::ResizeImageWithQuality(result, source, {2, 2});
    // Rows are not split here: the upper cells average rows 0 and 1, (0 + 10 + 100 + 110) / 4 = 55
    // = 0x37, and the lower ones take row 2 alone, (200 + 210) / 2 = 205 = 0xCD.
    EXPECT_THAT(GetPixels(result), ElementsAre(0x37373737, 0x4B4B4B4B, 0xCDCDCDCD, 0xE1E1E1E1));
}

TEST(Image, AverageLineTruncatesTheMeanOfEachCell)
{
    constexpr uint32_t kUntouched = 0xEEEEEEEE;
    constexpr uint32_t kLine[] = {0x01FF0001, 0x02FF0002, 0x30FF0009, 0x40FF0010, 0x50FF0020};
    const auto average = [&](int nCount) {
        std::vector<uint32_t> result(5, kUntouched);
        // Source pixels lie 4 bytes apart and results 8, so the odd elements must stay untouched.
        // The last argument is the number of cells: five pixels split into three and two, (0x01 +
        // 0x02 + 0x30) / 3 = 0x11 and (0x40 + 0x50) / 2 = 0x48.
        CKImageProcessor::AverageLine(reinterpret_cast<BYTE*>(result.data()), reinterpret_cast<const BYTE*>(kLine), 4,
                                      8, nCount, 2);
        return result;
    };
    EXPECT_THAT(average(3), ElementsAre(0x01FF0001, kUntouched, 0x30FF0009, kUntouched, kUntouched));
    EXPECT_THAT(average(4), ElementsAre(0x01FF0001, kUntouched, 0x38FF000C, kUntouched, kUntouched));
    EXPECT_THAT(average(5), ElementsAre(0x11FF0004, kUntouched, 0x48FF0018, kUntouched, kUntouched));
}

TEST(Image, AGifHolds256ColoursExactly)
{
    CKImage source;
    // Green counts x and blue counts y, which makes 16 * 16 = 256 different colours and fills a
    // GIF's table to the last entry.
    Paint(source, {16, 16}, 24, [](int x, int y) { return kBlack | x << 8 | y; });
    CKImage result;
    SaveAndLoad(source, kImageFormatGIF, result);
    EXPECT_EQ(GetPixels(result), GetPixels(source));
}

// Readers that hold a bitmap file to the size it states refuse a small one whose colour table that size leaves out.
TEST(Image, ABitmapFileStatesItsWholeSize)
{
    for (const int nBPP : kDepths) {
        CKImage source;
        Paint(source, {10, 10}, nBPP, Checkered);
        const CComPtr<IStream> pStream = CKBufHGlobal().DetachStream();
        ASSERT_EQ(source.Save(pStream, kImageFormatBMP), S_OK);
        STATSTG status{};
        ASSERT_EQ(pStream->Stat(&status, STATFLAG_NONAME), S_OK);
        ASSERT_EQ(pStream->Seek({}, STREAM_SEEK_SET, nullptr), S_OK);
        std::array<BYTE, 6> header{};
        ASSERT_EQ(pStream->Read(header.data(), header.size(), nullptr), S_OK);
        uint32_t nStated = 0;
        // The file size follows the two type bytes, at an offset that is not aligned for a direct
        // read.
        std::memcpy(&nStated, &header[2], sizeof nStated);
        EXPECT_EQ(nStated, status.cbSize.QuadPart) << nBPP << " bits";
    }
}

// GDI+ is started and shut down again and again here, while other threads are using it.
TEST(Image, ThreadsComeAndGoIndependently)
{
    std::array<std::jthread, 4> threads;
    for (std::jthread& thread : threads) {
        thread = std::jthread([] {
            for (int i = 0; i < 25; ++i) {
                CKImage source;
                Paint(source, {9, 9}, 24, Checkered);
                CKImage result;
                SaveAndLoad(source, kImageFormatPNG, result);
                EXPECT_EQ(GetPixels(result), GetPixels(source));
            }
        });
    }
}

} // namespace
