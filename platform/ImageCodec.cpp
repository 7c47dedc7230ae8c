// Loading and saving an image, and the lifetime of GDI+, which does both.
#include "platform/Image.h"

#include "platform/ComPtr.h"
#include "platform/CriticalSection.h"
#include "platform/ImageHeader.h"
#include "platform/ImageQuantizer.h"

#include <gdiplus.h>
#include <shlwapi.h>

#include <algorithm>
#include <climits>
#include <vector>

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

// The file's bytes in memory, and the file closed again. A decoder keeps the stream that it reads for as long as its
// bitmap lives, and Wine's may never let go of one that it failed to decode: the user's file must not stay open.
CComPtr<IStream> ReadIntoMemory(const std::wstring& strPath)
{
    const CComPtr<IStream> pFile = OpenFileStream(strPath, STGM_READ | STGM_SHARE_DENY_NONE);
    STATSTG status{};
    ThrowIfFailed(pFile->Stat(&status, STATFLAG_NONAME));
    if (status.cbSize.QuadPart > UINT_MAX)
        ThrowComError(E_OUTOFMEMORY);
    std::vector<BYTE> bytes(static_cast<size_t>(status.cbSize.QuadPart));
    ULONG nRead = 0;
    ThrowIfFailed(pFile->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &nRead));
    // Not a stream on global memory: Wine's reads beyond its end once it is sought past it, as decoders of damaged
    // files do.
    auto pCopy = CComPtr<IStream>::Adopt(SHCreateMemStream(bytes.data(), nRead));
    if (!pCopy)
        ThrowComError(E_OUTOFMEMORY);
    return pCopy;
}

Gdiplus::PixelFormat ToPixelFormat(int nBPP, bool bAlpha)
{
    switch (nBPP) {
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
        return bAlpha ? PixelFormat32bppARGB : PixelFormat32bppRGB;
    }
}

// A ColorPalette with room for the largest colour table. An ARGB value has the bytes of an RGBQUAD.
struct SPalette {
    UINT nFlags = 0;
    UINT nCount = 0;
    RGBQUAD colors[256]{};

    Gdiplus::ColorPalette* Get() { return reinterpret_cast<Gdiplus::ColorPalette*>(this); }
};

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

void LayOverWhite(const CImage& source, CImage& result, int nBPP)
{
    if (!result.Create(source.GetWidth(), source.GetHeight(), nBPP))
        ThrowComError(E_OUTOFMEMORY);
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

// A bitmap file states its own size just after "BM". Wine's encoder leaves the colour table out of it, and readers
// that hold the file to it turn a small indexed bitmap away; the size of what was written is right everywhere.
void StateBitmapSize(IStream* pStream, uint64_t nStart)
{
    const uint64_t nEnd = SeekStream(pStream, 0, STREAM_SEEK_CUR);
    const auto nSize = static_cast<uint32_t>(nEnd - nStart);
    SeekStream(pStream, nStart + 2);
    ThrowIfFailed(pStream->Write(&nSize, sizeof nSize, nullptr));
    SeekStream(pStream, nEnd);
}

// Hands the pixels to the encoder as they are.
void WritePixels(const CImage& image, IStream* pStream, REFGUID format)
{
    Gdiplus::Bitmap bitmap(image.GetWidth(), image.GetHeight(), image.GetPitch(),
                           ToPixelFormat(image.GetBPP(), image.HasAlpha()), const_cast<BYTE*>(image.GetRow(0)));
    CheckEncoded(bitmap.GetLastStatus());

    SPalette palette;
    for (const RGBQUAD& color : image.GetColorTable())
        palette.colors[palette.nCount++] = {color.rgbBlue, color.rgbGreen, color.rgbRed, kOpaque};
    if (palette.nCount)
        CheckEncoded(bitmap.SetPalette(palette.Get()));

    const CLSID encoder = FindEncoder(format);
    const uint64_t nStart = SeekStream(pStream, 0, STREAM_SEEK_CUR);
    CheckEncoded(bitmap.Save(pStream, &encoder, nullptr));
    if (format == kImageFormatBMP)
        StateBitmapSize(pStream, nStart);
}

// First brings the image into a form that the format can hold. GDI+ would drop alpha, showing whatever colour it hid,
// and would reduce colours to a fixed table, if at all.
void Encode(const CImage& image, IStream* pStream, REFGUID format)
{
    CImage converted;
    if ((format == kImageFormatJPEG && image.GetBPP() != 24) || (format == kImageFormatPNG && image.GetBPP() == 16))
        LayOverWhite(image, converted, 24);
    else if (format != kImageFormatPNG && image.HasAlpha())
        LayOverWhite(image, converted, 32);
    else if (format == kImageFormatGIF && image.GetBPP() != 8)
        QuantizeImage(image, converted);
    else
        return WritePixels(image, pStream, format);
    Encode(converted, pStream, format);
}

// Hands what was encoded to the stream, and fails unless the stream takes all of it.
void CopyWhole(const CComPtr<IStream>& pEncoded, IStream& target)
{
    STATSTG stat{};
    ThrowIfFailed(pEncoded->Stat(&stat, STATFLAG_NONAME));
    SeekStream(pEncoded, 0);
    ULARGE_INTEGER nRead{};
    ULARGE_INTEGER nWritten{};
    ThrowIfFailed(pEncoded->CopyTo(&target, stat.cbSize, &nRead, &nWritten));
    if (nWritten.QuadPart != stat.cbSize.QuadPart)
        ThrowComError(STG_E_MEDIUMFULL);
}

} // namespace

// A bitmap of GDI+'s, whose pixels stay locked in memory.
class CImage::CDecoded {
public:
    explicit CDecoded(IStream* pStream) : m_Bitmap(pStream)
    {
        CheckDecoded(m_Bitmap.GetLastStatus());
        CheckImageSize(m_Bitmap.GetWidth(), m_Bitmap.GetHeight());
    }
    CDecoded(const CDecoded&) = delete;
    CDecoded& operator=(const CDecoded&) = delete;
    ~CDecoded() { Unlock(); }

    SLayout LockAtOwnDepth()
    {
        const Gdiplus::PixelFormat nFormat = m_Bitmap.GetPixelFormat();
        const bool bAlpha = Gdiplus::IsAlphaPixelFormat(nFormat);
        const bool bOwnDepth = (nFormat & PixelFormatGDI) && !bAlpha;
        return Lock(bOwnDepth ? static_cast<int>(Gdiplus::GetPixelFormatSize(nFormat)) : 32, bAlpha);
    }

    SLayout Lock(int nBPP, bool bAlpha)
    {
        Unlock();
        const Gdiplus::Rect area(0, 0, static_cast<INT>(m_Bitmap.GetWidth()), static_cast<INT>(m_Bitmap.GetHeight()));
        CheckDecoded(m_Bitmap.LockBits(&area, Gdiplus::ImageLockModeRead, ToPixelFormat(nBPP, bAlpha), &m_Data));
        m_bLocked = true;
        return {area.Width, area.Height, nBPP, m_Data.Stride, bAlpha, static_cast<BYTE*>(m_Data.Scan0)};
    }

    // Empty unless the bitmap is indexed.
    SPalette ReadPalette()
    {
        SPalette palette;
        if (Gdiplus::IsIndexedPixelFormat(m_Bitmap.GetPixelFormat()))
            CheckDecoded(m_Bitmap.GetPalette(palette.Get(), std::min<INT>(m_Bitmap.GetPaletteSize(), sizeof(palette))));
        return palette;
    }

private:
    void Unlock()
    {
        if (std::exchange(m_bLocked, false))
            m_Bitmap.UnlockBits(&m_Data);
    }

    Gdiplus::Bitmap m_Bitmap;
    Gdiplus::BitmapData m_Data{};
    bool m_bLocked = false;
};

CImage::CImage()
{
    CGdiPlus::Instance().AddUser();
}

CImage::~CImage()
{
    Destroy();
    CGdiPlus::Instance().RemoveUser();
}

void CImage::Decode(IStream* pStream)
{
    CheckImageHeader(pStream);
    const std::vector<BYTE> alpha = ReadBitmapAlpha(pStream);
    CGdiPlus::Instance().Start();
    m_pDecoded = std::make_shared<CDecoded>(pStream);
    const SPalette palette = m_pDecoded->ReadPalette();
    m_Layout = m_pDecoded->LockAtOwnDepth();
    if (GetBPP() == 32 && !HasAlpha() && alpha.size() == static_cast<size_t>(GetWidth()) * GetHeight()) {
        m_Layout = m_pDecoded->Lock(32, true);
        for (int y = 0; y < GetHeight(); ++y) {
            for (int x = 0; x < GetWidth(); ++x)
                GetRow(y)[x * 4 + 3] = alpha[static_cast<size_t>(y) * GetWidth() + x];
        }
    }
    if (GetBPP() > 8)
        return;

    // A colour table of GDI's cannot hold transparency.
    if (HasTransparentPixel(*this, palette)) {
        m_Layout = m_pDecoded->Lock(32, true);
    } else {
        m_Colors.resize(1U << GetBPP());
        SetColorTable(palette.colors);
    }
}

HRESULT CImage::Load(const std::wstring& strPath) noexcept
{
    Destroy();
    return ComCall([&] { return Load(ReadIntoMemory(strPath)); });
}

HRESULT CImage::Load(IStream* pStream) noexcept
{
    Destroy();
    const HRESULT hr = ComCall([&] { Decode(&Deref(pStream)); });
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
    // Encoded in memory first: GDI+ takes a write that the stream cut short for a whole one, and would report a file
    // that the disk could not hold as saved.
    return ComCall([&] {
        IStream& target = Deref(pStream);
        CGdiPlus::Instance().Start();
        CComPtr<IStream> pEncoded;
        ThrowIfFailed(CreateStreamOnHGlobal(nullptr, TRUE, pEncoded.Put()));
        Encode(*this, pEncoded, format);
        CopyWhole(pEncoded, target);
    });
}
