#include "foundation/KImageProcessor.h"

#include "foundation/KFrame.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

constexpr CKSource kSource{L".\\KImageProcessor", L"CKImageProcessor"};
constexpr int kPixelBytes = sizeof(RGBQUAD);

// Creates the destination and fills it: by stretching, by copying, or, where no side grows, by shrink().
template <class Shrink>
void Resize(CKImage& destination, const CKImage& source, CSize size, int nBPP, Shrink shrink)
{
    if (size == source.GetSize() && !source.IsNull()) {
        destination.Copy(source);
        return;
    }

    destination.Create(size, nBPP, source.HasAlpha());
    if (destination.GetWidth() > source.GetWidth() || destination.GetHeight() > source.GetHeight())
        source.Stretch(destination);
    else
        shrink(source, destination);
}

void ShrinkByCells(const CKImage& source, CKImage& destination)
{
    CKImage narrowed;
    narrowed.Create(destination.GetWidth(), source.GetHeight(), 32, source.HasAlpha());
    for (int y = 0; y < source.GetHeight(); ++y) {
        CKImageProcessor::AverageLine(narrowed.GetRow(y), source.GetRow(y), kPixelBytes, kPixelBytes, source.GetWidth(),
                                      narrowed.GetWidth());
    }
    for (ptrdiff_t x = 0; x < destination.GetWidth(); ++x) {
        CKImageProcessor::AverageLine(destination.GetRow(0) + x * kPixelBytes, narrowed.GetRow(0) + x * kPixelBytes,
                                      narrowed.GetPitch(), destination.GetPitch(), source.GetHeight(),
                                      destination.GetHeight());
    }
}

// Calls visit(i, share) for the source pixels under pixel nAt of a line shrunk from nFrom to nTo. Shares sum to 1.
template <class Visit>
void ForEachCovered(int nAt, int nFrom, int nTo, Visit visit)
{
    // In these units a source pixel is nTo long and a result pixel nFrom.
    const int64_t nBegin = int64_t{nAt} * nFrom;
    const int64_t nEnd = nBegin + nFrom;
    const float fUnit = 1 / static_cast<float>(nFrom);
    for (int64_t i = nBegin / nTo; i * nTo < nEnd; ++i) {
        const int64_t nOverlap = std::min((i + 1) * nTo, nEnd) - std::max(i * nTo, nBegin);
        visit(static_cast<int>(i), static_cast<float>(nOverlap) * fUnit);
    }
}

// Every byte of the source passes through here; the compiler vectorises the loop of a fixed length.
void AddWeighted(float* __restrict pSums, const BYTE* __restrict pBytes, size_t nCount, float fWeight)
{
    constexpr size_t kBlock = 16;
    size_t i = 0;
    for (; i + kBlock <= nCount; i += kBlock) {
        for (size_t j = 0; j < kBlock; ++j)
            pSums[i + j] += fWeight * static_cast<float>(pBytes[i + j]);
    }
    for (; i < nCount; ++i)
        pSums[i] += fWeight * static_cast<float>(pBytes[i]);
}

void NarrowRow(const float* pSums, size_t nChannels, int nFrom, BYTE* pOut, int nTo)
{
    for (int x = 0; x < nTo; ++x) {
        std::array<float, kPixelBytes> pixel{0.5F, 0.5F, 0.5F, 0.5F}; // to round
        ForEachCovered(x, nFrom, nTo, [&](int i, float fShare) {
            for (size_t c = 0; c < pixel.size(); ++c)
                pixel[c] += fShare * pSums[i * nChannels + c];
        });
        for (size_t c = 0; c < nChannels; ++c)
            *pOut++ = static_cast<BYTE>(std::min(pixel[c], 255.0F));
    }
}

// Each result pixel is the mean of the area that it covers. GDI's HALFTONE mode is meant to do the same, but it loses
// alpha, and not every GDI averages.
void ShrinkByArea(const CKImage& source, CKImage& destination)
{
    const bool bRawRows = source.GetBPP() == 24;
    const int nChannels = bRawRows ? 3 : kPixelBytes;
    const size_t nRowBytes = static_cast<size_t>(source.GetWidth()) * nChannels;
    std::vector<RGBQUAD> row(source.GetWidth());
    std::vector<float> sums(nRowBytes + 1); // NarrowRow reads four channels of every pixel

    CKImage result;
    result.Create(destination.GetSize(), 8 * nChannels, source.HasAlpha());
    for (int y = 0; y < result.GetHeight(); ++y) {
        std::ranges::fill(sums, 0.0F);
        ForEachCovered(y, source.GetHeight(), result.GetHeight(), [&](int i, float fShare) {
            if (!bRawRows)
                source.ReadRow(i, row);
            AddWeighted(sums.data(), bRawRows ? source.GetRow(i) : &row[0].rgbBlue, nRowBytes, fShare);
        });
        NarrowRow(sums.data(), nChannels, source.GetWidth(), result.GetRow(y), result.GetWidth());
    }
    result.Stretch(destination);
}

} // namespace

void CKImageProcessor::ResizeImage(CKImage& destination, const CKImage& source, CSize size, int nBPP)
{
    kSource.Guard(L"ResizeImage", [&] {
        const int nDepth = nBPP == kSourceDepth ? source.GetBPP() : nBPP;
        const bool bIndexed = nDepth >= 1 && nDepth <= 8;
        Resize(destination, source, size, bIndexed ? 24 : nDepth, ShrinkByArea);
    });
}

void CKImageProcessor::ResizeImageWithQuality(CKImage& destination, const CKImage& source, CSize size)
{
    kSource.Guard(L"ResizeImageWithQuality", [&] {
        if (source.GetBPP() == 32)
            Resize(destination, source, size, 32, ShrinkByCells);
        else
            ResizeImage(destination, source, size, kSourceDepth);
    });
}

void CKImageProcessor::AverageLine(BYTE* pDestination, const BYTE* pSource, int nSourceStep, int nDestinationStep,
                                   int nSourceCount, int nDestinationCount)
{
    const double fRatio = static_cast<double>(nDestinationCount) / nSourceCount;
    double fPosition = 0;
    const auto currentCell = [&] { return std::min(static_cast<int>(fPosition), nDestinationCount - 1); };

    for (ptrdiff_t i = 0; i < nSourceCount;) {
        const ptrdiff_t nCell = currentCell();
        uint64_t nCount = 0;
        std::array<uint64_t, kPixelBytes> sums{};
        do {
            for (size_t c = 0; c < sums.size(); ++c)
                sums[c] += (pSource + i * nSourceStep)[c];
            ++nCount;
            fPosition += fRatio;
        } while (++i < nSourceCount && currentCell() == nCell);
        for (size_t c = 0; c < sums.size(); ++c)
            (pDestination + nCell * nDestinationStep)[c] = static_cast<BYTE>(sums[c] / nCount);
    }
}
