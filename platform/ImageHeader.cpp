#include "platform/ImageHeader.h"

#include "platform/ComError.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace {

using namespace std::string_view_literals;

// A gigabyte at 32 bits.
constexpr uint64_t kMaxPixels = 1 << 28;
// GIF and BMP can leave parts of the picture unwritten; this much is taken on trust.
constexpr uint64_t kBlankPixels = 1 << 24;
constexpr uint64_t kOpaqueAlpha = 255;

// Numbers at given offsets of a file. To read past its end is to find it damaged.
class CFileReader {
public:
    explicit CFileReader(IStream* pStream) : m_pStream(pStream) {}

    uint64_t Seek(uint64_t nOffset, DWORD nOrigin = STREAM_SEEK_SET) const
    {
        return SeekStream(m_pStream, nOffset, nOrigin);
    }

    uint32_t Byte(uint64_t nOffset)
    {
        if (nOffset < m_nBlockStart || nOffset >= m_nBlockStart + m_nBlockSize) {
            m_nBlockStart = Seek(nOffset);
            ThrowIfFailed(m_pStream->Read(m_Block, sizeof m_Block, &m_nBlockSize));
            if (m_nBlockSize == 0 || m_nBlockStart != nOffset)
                ThrowComError(kDamagedImage);
        }
        return m_Block[nOffset - m_nBlockStart];
    }

    uint32_t Little(uint64_t nOffset, int nBytes)
    {
        uint32_t nValue = 0;
        for (int i = 0; i < nBytes; ++i)
            nValue |= Byte(nOffset + i) << 8 * i;
        return nValue;
    }

    uint32_t Big(uint64_t nOffset, int nBytes) { return _byteswap_ulong(Little(nOffset, nBytes)) >> (32 - 8 * nBytes); }

    bool StartsWith(std::string_view strSignature)
    {
        uint64_t nOffset = 0;
        return std::ranges::all_of(strSignature, [&](char ch) { return Byte(nOffset++) == static_cast<BYTE>(ch); });
    }

private:
    IStream* m_pStream;
    // A damaged JPEG is searched byte by byte, perhaps for megabytes: too far to call the stream for each.
    BYTE m_Block[4096]{};
    uint64_t m_nBlockStart = 0;
    ULONG m_nBlockSize = 0;
};

struct SClaim {
    uint64_t nWidth;
    uint64_t nHeight;
};

SClaim ReadJpegClaim(CFileReader& file)
{
    for (uint64_t nAt = 2;;) {
        const uint32_t nMarker = file.Big(nAt, 2);
        const bool bFrame = (nMarker & 0xFFF0) == 0xFFC0 && nMarker != 0xFFC4 && nMarker != 0xFFC8 && nMarker != 0xFFCC;
        if (bFrame)
            return {file.Big(nAt + 7, 2), file.Big(nAt + 5, 2)};
        // Like the decoders, step over padding, stray bytes and the markers that have no length.
        const bool bSegment = nMarker >= 0xFFC0 && nMarker != 0xFFFF && (nMarker < 0xFFD0 || nMarker > 0xFFD9);
        nAt += bSegment ? 2 + file.Big(nAt + 2, 2) : 1;
    }
}

SClaim ReadPngClaim(CFileReader& file)
{
    return {file.Big(16, 4), file.Big(20, 4)};
}

// The screen or the first frame, whichever is larger.
SClaim ReadGifClaim(CFileReader& file)
{
    constexpr uint32_t kExtension = '!';
    const uint32_t nFlags = file.Byte(10);
    uint64_t nAt = 13 + (nFlags & 0x80 ? 6U << (nFlags & 7) : 0);
    for (; file.Byte(nAt) == kExtension; ++nAt) {
        for (nAt += 2; const uint32_t nLength = file.Byte(nAt);)
            nAt += 1 + nLength;
    }
    return {std::max(file.Little(6, 2), file.Little(nAt + 5, 2)), std::max(file.Little(8, 2), file.Little(nAt + 7, 2))};
}

SClaim ReadBmpClaim(CFileReader& file)
{
    if (file.Little(14, 4) == sizeof(BITMAPCOREHEADER))
        return {file.Little(18, 2), file.Little(20, 2)};
    const int64_t nHeight = static_cast<int32_t>(file.Little(22, 4));
    return {file.Little(18, 4), static_cast<uint64_t>(std::abs(nHeight))};
}

// Where a 32-bit bitmap file keeps its pixels, and which of their bits are alpha.
struct SAlphaLayout {
    uint64_t nStart;
    uint64_t nWidth;
    uint64_t nRows;
    bool bBottomUp;
    uint32_t nMask;
};

// Empty unless the file is a 32-bit bitmap whose header names an alpha mask, and it holds all of its pixels.
std::optional<SAlphaLayout> FindAlphaLayout(CFileReader& file)
{
    constexpr uint32_t kAlphaBitfields = 6;
    constexpr uint32_t kHeaderWithAlphaMask = sizeof(BITMAPINFOHEADER) + 4 * sizeof(DWORD);
    const uint64_t nSize = file.Seek(0, STREAM_SEEK_END);
    if (nSize < 70 || !file.StartsWith("BM") || file.Little(14, 4) < kHeaderWithAlphaMask || file.Little(28, 2) != 32)
        return std::nullopt;
    const uint32_t nCompression = file.Little(30, 4);
    const uint32_t nMask = file.Little(66, 4);
    if ((nCompression != BI_BITFIELDS && nCompression != kAlphaBitfields) || nMask == 0)
        return std::nullopt;

    const uint64_t nWidth = file.Little(18, 4);
    const auto nHeight = static_cast<int32_t>(file.Little(22, 4));
    const uint64_t nRows = static_cast<uint64_t>(std::abs(static_cast<int64_t>(nHeight)));
    const uint64_t nStart = file.Little(10, 4);
    if (nWidth * nRows == 0 || nWidth * nRows > kMaxPixels || nStart + nWidth * nRows * 4 > nSize)
        return std::nullopt;
    return SAlphaLayout{nStart, nWidth, nRows, nHeight > 0, nMask};
}

// Each pixel's alpha, row by row from the top.
std::vector<BYTE> ReadAlpha(CFileReader& file, const SAlphaLayout& layout)
{
    const int nShift = std::countr_zero(layout.nMask);
    const uint64_t nMost = layout.nMask >> nShift;
    std::vector<BYTE> alpha;
    alpha.reserve(layout.nWidth * layout.nRows);
    for (uint64_t y = 0; y < layout.nRows; ++y) {
        const uint64_t nRow = layout.bBottomUp ? layout.nRows - 1 - y : y;
        for (uint64_t x = 0; x < layout.nWidth; ++x) {
            const uint64_t nPixel = file.Little(layout.nStart + (nRow * layout.nWidth + x) * 4, 4);
            alpha.push_back(static_cast<BYTE>(((nPixel & layout.nMask) >> nShift) * kOpaqueAlpha / nMost));
        }
    }
    return alpha;
}

struct SFormat {
    std::string_view strSignature;
    SClaim (*readClaim)(CFileReader&);
    // The most that the format's compression can pack into a byte.
    uint64_t nPixelsPerByte;
    uint64_t nBlankPixels;
};

constexpr SFormat kFormats[] = {
    {"\xFF\xD8"sv, ReadJpegClaim, 512, 0},        // a bit for a block of 64
    {"\x89PNG"sv, ReadPngClaim, 8 * 1032, 0},     // one-bit pixels, deflated
    {"GIF8"sv, ReadGifClaim, 2731, kBlankPixels}, // 12 bits for a string of 4096
    {"BM"sv, ReadBmpClaim, 128, kBlankPixels},    // two bytes for a run of 255
};

} // namespace

uint64_t SeekStream(IStream* pStream, uint64_t nOffset, DWORD nOrigin)
{
    LARGE_INTEGER move{};
    move.QuadPart = static_cast<LONGLONG>(nOffset);
    ULARGE_INTEGER position{};
    ThrowIfFailed(pStream->Seek(move, nOrigin, &position));
    return position.QuadPart;
}

void CheckImageSize(uint64_t nWidth, uint64_t nHeight)
{
    if (nWidth * nHeight > kMaxPixels)
        ThrowComError(E_OUTOFMEMORY);
}

std::vector<BYTE> ReadBitmapAlpha(IStream* pStream)
{
    CFileReader file(pStream);
    std::vector<BYTE> alpha;
    if (const std::optional<SAlphaLayout> layout = FindAlphaLayout(file))
        alpha = ReadAlpha(file, *layout);
    if (std::ranges::all_of(alpha, [](BYTE n) { return n == 0; })
        || std::ranges::all_of(alpha, [](BYTE n) { return n == kOpaqueAlpha; }))
        alpha.clear();
    file.Seek(0);
    return alpha;
}

void CheckImageHeader(IStream* pStream)
{
    CFileReader file(pStream);
    for (const SFormat& format : kFormats) {
        if (!file.StartsWith(format.strSignature))
            continue;
        const auto [nWidth, nHeight] = format.readClaim(file);
        if (nWidth * nHeight > file.Seek(0, STREAM_SEEK_END) * format.nPixelsPerByte + format.nBlankPixels)
            ThrowComError(kDamagedImage);
        CheckImageSize(nWidth, nHeight);
    }
    file.Seek(0);
}
