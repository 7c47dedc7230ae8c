// Loading and saving an image, and the lifetime of GDI+, which does both.
#include "platform/Image.h"

#include "platform/ComPtr.h"
#include "platform/CriticalSection.h"
#include "platform/ImageHeader.h"
#include "platform/ImageQuantizer.h"

#include <gdiplus.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstring>

namespace {

class CGdiPlus {
public:
    static CGdiPlus& Instance()
    {
        static CGdiPlus instance;
        return instance;
    }

    void AddUser()
    {
        const std::scoped_lock lock(m_Lock);
        ++m_nUsers;
    }

    void Start()
    {
        const std::scoped_lock lock(m_Lock);
        if (m_bStarted)
            return;
        const Gdiplus::GdiplusStartupInput input;
        if (Gdiplus::GdiplusStartup(&m_nToken, &input, nullptr) != Gdiplus::Ok)
            ThrowComError(E_FAIL);
        m_bStarted = true;
    }

    void RemoveUser()
    {
        const std::scoped_lock lock(m_Lock);
        if (--m_nUsers == 0 && std::exchange(m_bStarted, false))
            Gdiplus::GdiplusShutdown(m_nToken);
    }

private:
    CComAutoCriticalSection m_Lock;
    int m_nUsers = 0;
    bool m_bStarted = false;
    ULONG_PTR m_nToken = 0;
};

// GDI+'s own codes say little: it calls many a damaged file "out of memory".
void CheckDecoded(Gdiplus::Status nStatus)
{
    if (nStatus != Gdiplus::Ok)
        ThrowComError(kDamagedImage);
}

void CheckEncoded(Gdiplus::Status nStatus)
{
    if (nStatus != Gdiplus::Ok)
        ThrowComError(nStatus == Gdiplus::OutOfMemory ? E_OUTOFMEMORY : E_FAIL);
}

CComPtr<IStream> OpenFileStream(const std::wstring& strPath, DWORD nMode)
{
    CComPtr<IStream> pStream;
    ThrowIfFailed(SHCreateStreamOnFileW(strPath.c_str(), nMode, pStream.Put()));
    return pStream;
}

void Allocate(CImage& image, CSize size, int nBPP, bool bAlpha = false)
{
    if (!image.Create(size.cx, size.cy, nBPP, bAlpha))
        ThrowComError(E_OUTOFMEMORY);
}

Gdiplus::PixelFormat GetPixelFormat(const CImage& image)
{
    switch (image.GetBPP()) {
    case 1:
        return PixelFormat1bppIndexed;
    case 4:
        return PixelFormat4bppIndexed;
    case 8:
        return PixelFormat8bppIndexed;
    case 16:
        return PixelFormat16bppRGB555;
    case 24:
        return PixelFormat24bppRGB;
    default:
        return image.HasAlpha() ? PixelFormat32bppARGB : PixelFormat32bppRGB;
    }
}

// A ColorPalette with room for the largest colour table. An ARGB value has the bytes of an RGBQUAD.
struct SPalette {
    UINT nFlags = 0;
    UINT nCount = 0;
    RGBQUAD colors[256]{};

    Gdiplus::ColorPalette* Get() { return reinterpret_cast<Gdiplus::ColorPalette*>(this); }
};

// Converts to the image's depth. GDI+ could write into the image itself, but Wine's then drops a row's last pixels if
// they do not fill a byte.
void ReadPixels(Gdiplus::Bitmap& bitmap, CImage& image)
{
    const Gdiplus::Rect area(0, 0, image.GetWidth(), image.GetHeight());
    Gdiplus::BitmapData data{};
    CheckDecoded(bitmap.LockBits(&area, Gdiplus::ImageLockModeRead, GetPixelFormat(image), &data));
    const size_t nRowBytes = (size_t{data.Width} * image.GetBPP() + 7) / 8;
    for (int y = 0; y < image.GetHeight(); ++y)
        std::memcpy(image.GetRow(y), static_cast<const BYTE*>(data.Scan0) + ptrdiff_t{y} * data.Stride, nRowBytes);
    CheckDecoded(bitmap.UnlockBits(&data));
}

bool HasTransparentPixel(const CImage& image, const SPalette& palette)
{
    const auto isTransparent = [&](unsigned nIndex) {
        return nIndex < palette.nCount && palette.colors[nIndex].rgbReserved != kOpaque;
    };
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            if (isTransparent(image.GetIndex(x, y)))
                return true;
        }
    }
    return false;
}

void Decode(IStream* pStream, CImage& image)
{
    CheckImageHeader(pStream);
    Gdiplus::Bitmap bitmap(pStream);
    CheckDecoded(bitmap.GetLastStatus());
    CheckImageSize(bitmap.GetWidth(), bitmap.GetHeight());

    const CSize size{static_cast<int>(bitmap.GetWidth()), static_cast<int>(bitmap.GetHeight())};
    const Gdiplus::PixelFormat nFormat = bitmap.GetPixelFormat();
    const bool bAlpha = Gdiplus::IsAlphaPixelFormat(nFormat);
    const bool bOwnDepth = (nFormat & PixelFormatGDI) && !bAlpha;
    Allocate(image, size, bOwnDepth ? static_cast<int>(Gdiplus::GetPixelFormatSize(nFormat)) : 32, bAlpha);
    ReadPixels(bitmap, image);
    if (image.GetColorTable().empty())
        return;

    SPalette palette;
    CheckDecoded(bitmap.GetPalette(palette.Get(), std::min<INT>(bitmap.GetPaletteSize(), sizeof(palette))));
    image.SetColorTable(palette.colors);
    // A colour table of GDI's cannot hold transparency.
    if (HasTransparentPixel(image, palette)) {
        Allocate(image, size, 32, true);
        ReadPixels(bitmap, image);
    }
}

void LayOverWhite(const CImage& source, CImage& result, int nBPP)
{
    Allocate(result, source.GetSize(), nBPP);
    std::vector<RGBQUAD> row(source.GetWidth());
    for (int y = 0; y < source.GetHeight(); ++y) {
        source.ReadRow(y, row);
        BYTE* pOut = result.GetRow(y);
        for (const RGBQUAD& pixel : row) {
            for (const BYTE nValue : {pixel.rgbBlue, pixel.rgbGreen, pixel.rgbRed})
                *pOut++ = static_cast<BYTE>(255 - ((255 - nValue) * pixel.rgbReserved + 127) / kOpaque);
            if (nBPP == 32)
                *pOut++ = kOpaque;
        }
    }
}

CLSID FindEncoder(REFGUID format)
{
    UINT nCount = 0;
    UINT nBytes = 0;
    CheckEncoded(Gdiplus::GetImageEncodersSize(&nCount, &nBytes));
    // The list's texts follow its entries in the same block.
    std::vector<Gdiplus::ImageCodecInfo> encoders(nBytes / sizeof(Gdiplus::ImageCodecInfo) + 1);
    CheckEncoded(Gdiplus::GetImageEncoders(nCount, nBytes, encoders.data()));
    for (const auto& encoder : std::span(encoders).first(nCount)) {
        if (encoder.FormatID == format)
            return encoder.Clsid;
    }
    ThrowComError(E_INVALIDARG);
}

// Hands the pixels to the encoder as they are.
void WritePixels(const CImage& image, IStream* pStream, REFGUID format)
{
    Gdiplus::Bitmap bitmap(image.GetWidth(), image.GetHeight(), image.GetPitch(), GetPixelFormat(image),
                           const_cast<BYTE*>(image.GetRow(0)));
    CheckEncoded(bitmap.GetLastStatus());

    SPalette palette;
    for (const RGBQUAD& color : image.GetColorTable())
        palette.colors[palette.nCount++] = {color.rgbBlue, color.rgbGreen, color.rgbRed, kOpaque};
    if (palette.nCount)
        CheckEncoded(bitmap.SetPalette(palette.Get()));

    const CLSID encoder = FindEncoder(format);
    CheckEncoded(bitmap.Save(pStream, &encoder, nullptr));
}

// First brings the image into a form that the format can hold. GDI+ would drop alpha, showing whatever colour it hid,
// and would reduce colours to a fixed table, if at all.
void Encode(const CImage& image, IStream* pStream, REFGUID format)
{
    CImage converted;
    if (format == kImageFormatJPEG && image.GetBPP() != 24)
        LayOverWhite(image, converted, 24);
    else if (format != kImageFormatPNG && image.HasAlpha())
        LayOverWhite(image, converted, 32);
    else if (format == kImageFormatGIF && image.GetBPP() != 8)
        QuantizeImage(image, converted);
    else
        return WritePixels(image, pStream, format);
    Encode(converted, pStream, format);
}

} // namespace

CImage::CImage()
{
    CGdiPlus::Instance().AddUser();
}

CImage::~CImage()
{
    CGdiPlus::Instance().RemoveUser();
}

HRESULT CImage::Load(const std::wstring& strPath) noexcept
{
    Destroy();
    return ComCall([&] { return Load(OpenFileStream(strPath, STGM_READ | STGM_SHARE_DENY_NONE)); });
}

HRESULT CImage::Load(IStream* pStream) noexcept
{
    const HRESULT hr = ComCall([&] {
        CGdiPlus::Instance().Start();
        Decode(&Deref(pStream), *this);
    });
    if (FAILED(hr))
        Destroy();
    return hr;
}

HRESULT CImage::Save(const std::wstring& strPath, REFGUID format) const noexcept
{
    constexpr DWORD kMode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_DENY_WRITE;
    return ComCall([&] { return Save(OpenFileStream(strPath, kMode), format); });
}

HRESULT CImage::Save(IStream* pStream, REFGUID format) const noexcept
{
    if (IsNull())
        return E_UNEXPECTED;
    return ComCall([&] {
        CGdiPlus::Instance().Start();
        Encode(*this, &Deref(pStream), format);
    });
}
