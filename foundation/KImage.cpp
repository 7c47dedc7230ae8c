#include "foundation/KImage.h"

#include "foundation/KBufHGlobal.h"
#include "foundation/KFileUtilities.h"
#include "foundation/KFrame.h"

#include <cstring>

namespace {
constexpr CKSource kSource{L".\\KImage", L"CKImage"};
}

void CKImage::Load(const std::wstring& strPath)
{
    kSource.Guard(L"Load", [&](const CKFrame& frame) {
        Destroy();
        CKFileUtilities::CheckFileExists(strPath);
        if (const HRESULT hr = CImage::Load(CKFileUtilities::GetUnicodePath(strPath)); FAILED(hr)) {
            CKException exception = frame.ResultError(hr);
            exception.Append(frame.Error(L"Failed to open file.", EKError_OpenFile));
            exception.AddParameter(L"file", strPath);
            throw exception;
        }
    });
}

void CKImage::Load(IStream* pStream)
{
    kSource.Guard(L"Load", [&](const CKFrame& frame) { frame.Check(CImage::Load(pStream)); });
}

void CKImage::Create(int nWidth, int nHeight, int nBPP, bool bAlpha)
{
    kSource.Guard(L"Create",
                  [&](const CKFrame& frame) { frame.Require(CImage::Create(nWidth, nHeight, nBPP, bAlpha)); });
}

void CKImage::Create(CSize size, int nBPP, bool bAlpha)
{
    Create(size.cx, size.cy, nBPP, bAlpha);
}

CKImage& CKImage::Copy(const CKImage& other)
{
    if (&other == this)
        return *this;

    Destroy();
    if (other.GetBPP() > 8) {
        Create(other.GetSize(), other.GetBPP(), other.HasAlpha());
        for (int y = 0; y < GetHeight(); ++y)
            std::memcpy(GetRow(y), other.GetRow(y), static_cast<size_t>(GetWidth()) * GetBPP() / 8);
    } else if (!other.IsNull()) {
        const CComPtr<IStream> pStream = CKBufHGlobal().DetachStream();
        if (SUCCEEDED(other.Save(pStream, kImageFormatPNG)))
            Load(pStream);
    }
    return *this;
}

void CKImage::Stretch(CKImage& destination) const
{
    kSource.Guard(L"Stretch", [&](const CKFrame& frame) { frame.Require(StretchBlt(destination)); });
}
