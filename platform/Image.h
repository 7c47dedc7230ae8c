// A picture in memory: GDI draws on it, and GDI+ loads and saves it.
#pragma once

#include "platform/Handle.h"
#include "platform/Size.h"

#include <objidl.h>

#include <span>
#include <string>
#include <vector>

// GDI+'s identifiers of the file formats that an image can be saved in.
inline constexpr GUID kImageFormatBMP{0xB96B3CAB, 0x0728, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
inline constexpr GUID kImageFormatJPEG{0xB96B3CAE, 0x0728, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
inline constexpr GUID kImageFormatPNG{0xB96B3CAF, 0x0728, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
inline constexpr GUID kImageFormatGIF{0xB96B3CB0, 0x0728, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

inline constexpr BYTE kOpaque = 255;

// An image is used by one thread at a time. GDI+ runs from the first load or save until the last image is gone.
class CImage {
public:
    CImage();
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;
    virtual ~CImage();

    // A black bitmap, bottom-up for a positive height; up to 8 bits its colour table is all zero.
    // Only 32 bits can have alpha. A failure leaves the image empty.
    bool Create(int nWidth, int nHeight, int nBPP, bool bAlpha = false);
    void Destroy() noexcept;

    // The file's own depth where GDI has it, otherwise 32 bits; 32 with alpha if it is transparent.
    // A stream is read from its beginning, and stays open as long as the pixels last. A failure leaves the image empty.
    HRESULT Load(const std::wstring& strPath) noexcept;
    HRESULT Load(IStream* pStream) noexcept;

    // Only PNG keeps transparency; for the other formats the picture is laid over white.
    HRESULT Save(const std::wstring& strPath, REFGUID format) const noexcept;
    HRESULT Save(IStream* pStream, REFGUID format) const noexcept;

    // Draws the whole image onto the whole of the destination.
    bool StretchBlt(CImage& destination) const;

    bool IsNull() const { return !m_Layout.pTopRow; }
    bool HasAlpha() const { return m_Layout.bAlpha; }
    int GetWidth() const { return m_Layout.nWidth; }
    int GetHeight() const { return m_Layout.nHeight; }
    CSize GetSize() const { return {GetWidth(), GetHeight()}; }
    int GetBPP() const { return m_Layout.nBPP; }

    // The bytes from one row to the row below it: negative for a bottom-up bitmap.
    int GetPitch() const { return m_Layout.nPitch; }
    BYTE* GetRow(int y) { return m_Layout.pTopRow + static_cast<ptrdiff_t>(y) * GetPitch(); }
    const BYTE* GetRow(int y) const { return m_Layout.pTopRow + static_cast<ptrdiff_t>(y) * GetPitch(); }

    // A row of any depth as colours, with alpha in the fourth byte (255 in an image without alpha).
    void ReadRow(int y, std::span<RGBQUAD> pixels) const;

    // For 8 bits or fewer: a pixel's place in the colour table.
    unsigned GetIndex(int x, int y) const
    {
        const size_t nBit = static_cast<size_t>(x) * GetBPP();
        return (GetRow(y)[nBit / 8] >> (8 - GetBPP() - nBit % 8)) & ((1U << GetBPP()) - 1);
    }
    std::span<const RGBQUAD> GetColorTable() const { return m_Colors; }
    void SetColorTable(std::span<const RGBQUAD> colors);

private:
    struct SLayout {
        int nWidth = 0;
        int nHeight = 0;
        int nBPP = 0;
        int nPitch = 0;
        bool bAlpha = false;
        BYTE* pTopRow = nullptr;
    };

    class CDecoded;

    void Decode(IStream* pStream);
    // Exchanges loaded pixels for a blank DIB section of the same kind.
    bool MakeDrawable();

    // One of these two holds the pixels: a DIB section once created, and GDI+'s own bitmap once loaded.
    // To copy a large photograph out of that would take a third as long again as to decode it.
    COwned<HBITMAP, DeleteObject> m_hBitmap;
    std::shared_ptr<CDecoded> m_pDecoded;
    SLayout m_Layout;
    std::vector<RGBQUAD> m_Colors;
};
