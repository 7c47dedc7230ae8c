// The bitmap of an image. Loading and saving are in ImageCodec.cpp.
#include "platform/Image.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace {

// A memory device context with a bitmap selected into it. Its drawing has reached the pixels once it is gone.
class CBitmapContext {
public:
    explicit CBitmapContext(HBITMAP hBitmap)
        : m_hContext(CreateCompatibleDC(nullptr)), m_hPrevious(SelectObject(Get(), hBitmap))
    {
    }
    CBitmapContext(const CBitmapContext&) = delete;
    CBitmapContext& operator=(const CBitmapContext&) = delete;
    ~CBitmapContext()
    {
        GdiFlush();
        SelectObject(Get(), m_hPrevious);
    }

    HDC Get() const { return m_hContext.get(); }
    explicit operator bool() const { return m_hPrevious != nullptr; }

private:
    COwned<HDC, DeleteDC> m_hContext;
    HGDIOBJ m_hPrevious;
};

// A BITMAPINFO with room for the largest colour table.
struct SBitmapInfo {
    SBitmapInfo(int nWidth, int nHeight, int nBPP)
    {
        header.biSize = sizeof(header);
        header.biWidth = nWidth;
        header.biHeight = nHeight;
        header.biPlanes = 1;
        header.biBitCount = static_cast<WORD>(nBPP);
        header.biCompression = BI_RGB;
    }

    const BITMAPINFO* Get() const { return reinterpret_cast<const BITMAPINFO*>(this); }

    BITMAPINFOHEADER header{};
    RGBQUAD colors[256]{};
};

BYTE WidenFiveBits(unsigned nValue)
{
    nValue &= 31;
    return static_cast<BYTE>(nValue << 3 | nValue >> 2);
}

} // namespace

bool CImage::Create(int nWidth, int nHeight, int nBPP, bool bAlpha)
{
    Destroy();

    const int64_t nPitch = (int64_t{nWidth} * nBPP + 31) / 32 * 4;
    const int64_t nRows = std::abs(int64_t{nHeight});
    if (nWidth <= 0 || nRows == 0 || nBPP <= 0 || nBPP > 32 || nPitch > INT_MAX / nRows)
        return false;

    void* pBits = nullptr;
    m_hBitmap.reset(
        CreateDIBSection(nullptr, SBitmapInfo(nWidth, nHeight, nBPP).Get(), DIB_RGB_COLORS, &pBits, nullptr, 0));
    if (!m_hBitmap)
        return false;

    const bool bBottomUp = nHeight > 0;
    m_Layout = {.nWidth = nWidth,
                .nHeight = static_cast<int>(nRows),
                .nBPP = nBPP,
                .nPitch = static_cast<int>(bBottomUp ? -nPitch : nPitch),
                .bAlpha = bAlpha && nBPP == 32,
                .pTopRow = static_cast<BYTE*>(pBits) + (bBottomUp ? (nRows - 1) * nPitch : 0)};
    m_Colors.resize(nBPP <= 8 ? 1U << nBPP : 0);
    return true;
}

void CImage::Destroy() noexcept
{
    m_hBitmap.reset();
    m_pDecoded.reset();
    m_Layout = {};
    m_Colors.clear();
}

bool CImage::StretchBlt(CImage& destination) const
{
    if (IsNull() || !destination.MakeDrawable())
        return false;

    // GDI works out the pitch from the width, so the padding is described as pixels.
    const bool bBottomUp = GetPitch() < 0;
    const auto nPaddedWidth = static_cast<int>(std::abs(int64_t{GetPitch()}) * 8 / GetBPP());
    SBitmapInfo info(nPaddedWidth, bBottomUp ? GetHeight() : -GetHeight(), GetBPP());
    std::ranges::copy(m_Colors, info.colors);

    // A new context combines the pixels that it drops with AND, which suits only black on white.
    const CBitmapContext context(destination.m_hBitmap.get());
    return context && SetStretchBltMode(context.Get(), COLORONCOLOR)
           && StretchDIBits(context.Get(), 0, 0, destination.GetWidth(), destination.GetHeight(), 0, 0, GetWidth(),
                            GetHeight(), GetRow(bBottomUp ? GetHeight() - 1 : 0), info.Get(), DIB_RGB_COLORS, SRCCOPY);
}

bool CImage::MakeDrawable()
{
    if (m_hBitmap)
        return true;
    const std::vector<RGBQUAD> colors = m_Colors;
    if (!Create(GetWidth(), GetHeight(), GetBPP(), HasAlpha()))
        return false;
    SetColorTable(colors);
    return true;
}

void CImage::ReadRow(int y, std::span<RGBQUAD> pixels) const
{
    const BYTE* pRow = GetRow(y);
    const auto read = [&](auto pixelAt) {
        for (size_t x = 0; RGBQUAD & pixel : pixels.first(GetWidth()))
            pixel = pixelAt(x++);
    };

    const unsigned nBPP = GetBPP();
    if (nBPP <= 8) {
        read([&](size_t x) {
            const RGBQUAD color = m_Colors[GetIndex(static_cast<int>(x), y)];
            return RGBQUAD{color.rgbBlue, color.rgbGreen, color.rgbRed, kOpaque};
        });
    } else if (nBPP == 16) {
        read([&](size_t x) {
            const unsigned nPixel = MAKEWORD(pRow[2 * x], pRow[2 * x + 1]);
            return RGBQUAD{WidenFiveBits(nPixel), WidenFiveBits(nPixel >> 5), WidenFiveBits(nPixel >> 10), kOpaque};
        });
    } else if (HasAlpha()) {
        std::memcpy(pixels.data(), pRow, pixels.first(GetWidth()).size_bytes());
    } else {
        read([&](size_t x) {
            const BYTE* pPixel = pRow + x * (nBPP / 8);
            return RGBQUAD{pPixel[0], pPixel[1], pPixel[2], kOpaque};
        });
    }
}

void CImage::SetColorTable(std::span<const RGBQUAD> colors)
{
    const size_t nCount = std::min(colors.size(), m_Colors.size());
    for (size_t i = 0; i < nCount; ++i)
        m_Colors[i] = {colors[i].rgbBlue, colors[i].rgbGreen, colors[i].rgbRed, 0};
    if (m_hBitmap)
        SetDIBColorTable(CBitmapContext(m_hBitmap.get()).Get(), 0, static_cast<UINT>(nCount), m_Colors.data());
}
