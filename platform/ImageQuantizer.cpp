#include "platform/ImageQuantizer.h"

#include "platform/ComError.h"
#include "platform/Image.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace {

constexpr size_t kTableSize = 256;
constexpr size_t kChannels = 3;

// Blue, green, red.
using CColor = std::array<int, kChannels>;

CColor ToColor(RGBQUAD pixel)
{
    return {pixel.rgbBlue, pixel.rgbGreen, pixel.rgbRed};
}

// The colour cube is cut into cells, 64 to a side, whose colours are treated as one.
constexpr size_t kCells = 1 << 18;

size_t GetCell(const CColor& color)
{
    return (color[0] >> 2) | (color[1] >> 2) << 6 | (color[2] >> 2) << 12;
}

// Fills in the table and the pixels, unless there are more colours than the table holds.
bool MapExactly(const CImage& source, CImage& result)
{
    std::vector<RGBQUAD> table;
    std::unordered_map<uint32_t, BYTE> indexes;
    std::vector<RGBQUAD> row(source.GetWidth());
    for (int y = 0; y < source.GetHeight(); ++y) {
        source.ReadRow(y, row);
        for (BYTE* pOut = result.GetRow(y); const RGBQUAD& pixel : row) {
            const auto [entry, bNew] = indexes.try_emplace(std::bit_cast<uint32_t>(pixel), table.size());
            if (bNew)
                table.push_back(pixel);
            if (table.size() > kTableSize)
                return false;
            *pOut++ = entry->second;
        }
    }
    result.SetColorTable(table);
    return true;
}

// Some of the picture's pixels, summed.
struct SPixels {
    double fCount = 0;
    std::array<double, kChannels> sums{};

    void Add(const SPixels& other)
    {
        fCount += other.fCount;
        for (size_t c = 0; c < kChannels; ++c)
            sums[c] += other.sums[c];
    }

    BYTE GetMean(size_t nChannel) const { return static_cast<BYTE>((sums[nChannel] + fCount / 2) / fCount); }
};

std::vector<SPixels> CountUsedCells(const CImage& source)
{
    std::vector<SPixels> cells(kCells);
    std::vector<RGBQUAD> row(source.GetWidth());
    for (int y = 0; y < source.GetHeight(); ++y) {
        source.ReadRow(y, row);
        for (const RGBQUAD& pixel : row)
            cells[GetCell(ToColor(pixel))].Add({1, {1.0 * pixel.rgbBlue, 1.0 * pixel.rgbGreen, 1.0 * pixel.rgbRed}});
    }
    std::erase_if(cells, [](const SPixels& cell) { return cell.fCount == 0; });
    return cells;
}

// Cells that share one entry of the table, and the cut through them that would remove the most squared error.
class CBox {
public:
    explicit CBox(std::span<SPixels> cells) : m_Cells(cells)
    {
        for (const SPixels& cell : cells)
            m_Total.Add(cell);
        for (size_t c = 0; c < kChannels; ++c)
            TryCuts(c);
    }

    double GetGain() const { return m_fGain; }
    RGBQUAD GetMean() const { return {m_Total.GetMean(0), m_Total.GetMean(1), m_Total.GetMean(2), 0}; }

    // Keeps one side of the cut and returns the other.
    CBox Split()
    {
        const auto isLow = [&](const SPixels& cell) { return cell.GetMean(m_nChannel) <= m_nLevel; };
        const std::span<SPixels> high = std::ranges::partition(m_Cells, isLow);
        *this = CBox(m_Cells.first(m_Cells.size() - high.size()));
        return CBox(high);
    }

private:
    void TryCuts(size_t nChannel)
    {
        std::array<SPixels, 256> levels{};
        for (const SPixels& cell : m_Cells)
            levels[cell.GetMean(nChannel)].Add(cell);

        SPixels low;
        for (size_t nLevel = 0; nLevel < levels.size(); ++nLevel) {
            low.Add(levels[nLevel]);
            if (const double fGain = GetGainOfCut(low); fGain > m_fGain) {
                m_fGain = fGain;
                m_nChannel = nChannel;
                m_nLevel = nLevel;
            }
        }
    }

    double GetGainOfCut(const SPixels& low) const
    {
        const double fHighCount = m_Total.fCount - low.fCount;
        if (low.fCount == 0 || fHighCount == 0)
            return 0;
        double fDistance = 0;
        for (size_t c = 0; c < kChannels; ++c) {
            const double fDifference = low.sums[c] / low.fCount - (m_Total.sums[c] - low.sums[c]) / fHighCount;
            fDistance += fDifference * fDifference;
        }
        return fDistance * low.fCount * fHighCount / m_Total.fCount;
    }

    std::span<SPixels> m_Cells;
    SPixels m_Total;
    double m_fGain = 0;
    size_t m_nChannel = 0;
    size_t m_nLevel = 0;
};

std::vector<RGBQUAD> ChooseTable(const CImage& source)
{
    std::vector<SPixels> cells = CountUsedCells(source);
    std::vector<CBox> boxes{CBox(cells)};
    while (boxes.size() < kTableSize) {
        CBox& best = *std::ranges::max_element(boxes, {}, &CBox::GetGain);
        if (best.GetGain() == 0)
            break;
        boxes.push_back(best.Split());
    }

    std::vector<RGBQUAD> table(boxes.size());
    std::ranges::transform(boxes, table.begin(), &CBox::GetMean);
    return table;
}

// Finds the entry of a table that is nearest to a colour, searching once for each cell.
class CNearestEntry {
public:
    explicit CNearestEntry(std::span<const RGBQUAD> table) : m_Table(table), m_Found(kCells) {}

    BYTE Find(const CColor& color)
    {
        const auto distance = [&](RGBQUAD entry) {
            int nSum = 0;
            for (size_t c = 0; const int nValue : ToColor(entry)) {
                const int nDifference = nValue - color[c++];
                nSum += nDifference * nDifference;
            }
            return nSum;
        };
        std::optional<BYTE>& nFound = m_Found[GetCell(color)];
        if (!nFound)
            nFound = static_cast<BYTE>(std::ranges::min_element(m_Table, {}, distance) - m_Table.begin());
        return *nFound;
    }

private:
    std::span<const RGBQUAD> m_Table;
    std::vector<std::optional<BYTE>> m_Found;
};

// Floyd-Steinberg error diffusion. The error is capped, so that a colour far from every entry cannot smear.
void Dither(const CImage& source, std::span<const RGBQUAD> table, CImage& result)
{
    constexpr int kMaxError = 16;
    CNearestEntry nearest(table);
    std::vector<RGBQUAD> row(source.GetWidth());
    // In sixteenths, with a spare column on either side.
    std::vector<CColor> errors(row.size() + 2);
    std::vector<CColor> errorsBelow(errors.size());

    for (int y = 0; y < source.GetHeight(); ++y) {
        source.ReadRow(y, row);
        BYTE* pOut = result.GetRow(y);
        for (size_t x = 0; x < row.size(); ++x) {
            CColor wanted = ToColor(row[x]);
            for (size_t c = 0; c < kChannels; ++c)
                wanted[c] = std::clamp(wanted[c] + errors[x + 1][c] / 16, 0, 255);
            pOut[x] = nearest.Find(wanted);

            const CColor given = ToColor(table[pOut[x]]);
            for (size_t c = 0; c < kChannels; ++c) {
                const int nError = std::clamp(wanted[c] - given[c], -kMaxError, kMaxError);
                errors[x + 2][c] += 7 * nError;
                errorsBelow[x][c] += 3 * nError;
                errorsBelow[x + 1][c] += 5 * nError;
                errorsBelow[x + 2][c] += nError;
            }
        }
        errors.swap(errorsBelow);
        std::ranges::fill(errorsBelow, CColor{});
    }
}

} // namespace

void QuantizeImage(const CImage& source, CImage& result)
{
    if (!result.Create(source.GetWidth(), source.GetHeight(), 8))
        ThrowComError(E_OUTOFMEMORY);
    if (MapExactly(source, result))
        return;

    const std::vector<RGBQUAD> table = ChooseTable(source);
    result.SetColorTable(table);
    Dither(source, table, result);
}
