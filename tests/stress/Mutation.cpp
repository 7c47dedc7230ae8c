#include "tests/stress/Mutation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string_view>

namespace {

constexpr size_t kMostFields = 400;
constexpr int kMostDepth = 10;

using CFields = std::vector<SLengthField>;

class CReader {
public:
    CReader(const std::string& strBytes, CFields& fields) : m_strBytes(strBytes), m_Fields(fields) {}

    size_t GetSize() const { return m_strBytes.size(); }
    bool Fits(size_t nAt, size_t nWidth) const { return nAt <= GetSize() && nWidth <= GetSize() - nAt; }
    bool Full() const { return m_Fields.size() >= kMostFields; }

    uint64_t Big(size_t nAt, size_t nWidth) const
    {
        uint64_t nValue = 0;
        for (size_t n = 0; n < nWidth && Fits(nAt + n, 1); ++n)
            nValue = nValue << 8 | Byte(nAt + n);
        return nValue;
    }

    uint64_t Little(size_t nAt, size_t nWidth) const
    {
        uint64_t nValue = 0;
        for (size_t n = nWidth; n-- > 0;)
            nValue = nValue << 8 | (Fits(nAt + n, 1) ? Byte(nAt + n) : 0);
        return nValue;
    }

    uint8_t Byte(size_t nAt) const { return Fits(nAt, 1) ? static_cast<uint8_t>(m_strBytes[nAt]) : 0; }

    bool Is(size_t nAt, std::string_view strText) const
    {
        return Fits(nAt, strText.size()) && std::string_view(m_strBytes).substr(nAt, strText.size()) == strText;
    }

    std::string_view Text(size_t nAt, size_t nWidth) const
    {
        return Fits(nAt, nWidth) ? std::string_view(m_strBytes).substr(nAt, nWidth) : std::string_view();
    }

    // Notes a field that lies inside the file.
    void Add(size_t nAt, size_t nWidth, SLengthField::EOrder eOrder)
    {
        if (Fits(nAt, nWidth) && !Full())
            m_Fields.push_back({nAt, nWidth, eOrder});
    }

private:
    const std::string& m_strBytes;
    CFields& m_Fields;
};

// ISO base media files: MP4, M4A, 3GP, QuickTime.
void WalkBoxes(CReader& reader, size_t nStart, size_t nEnd, int nDepth)
{
    static const std::set<std::string_view> kContainers = {"moov", "trak", "mdia", "minf", "stbl", "dinf", "udta",
                                                           "edts", "mvex", "moof", "traf", "ilst", "tref"};
    static const std::set<std::string_view> kTables = {"stts", "stss", "stsc", "stco", "co64", "ctts", "elst", "dref"};
    for (size_t nAt = nStart; nAt + 8 <= nEnd && nDepth < kMostDepth && !reader.Full();) {
        uint64_t nSize = reader.Big(nAt, 4);
        const std::string_view strType = reader.Text(nAt + 4, 4);
        size_t nHeader = 8;
        if (nSize == 1) {
            reader.Add(nAt + 8, 8, SLengthField::Big);
            nSize = reader.Big(nAt + 8, 8);
            nHeader = 16;
        } else {
            reader.Add(nAt, 4, SLengthField::Big);
        }
        if (nSize == 0)
            nSize = nEnd - nAt;
        if (nSize < nHeader || nSize > nEnd - nAt)
            return;

        const size_t nBody = nAt + nHeader;
        const size_t nBoxEnd = nAt + nSize;
        const bool bVersion0 = reader.Byte(nBody) == 0;
        if (kContainers.contains(strType)) {
            WalkBoxes(reader, nBody, nBoxEnd, nDepth + 1);
        } else if (strType == "meta") {
            WalkBoxes(reader, nBody + 4, nBoxEnd, nDepth + 1);
        } else if (kTables.contains(strType)) {
            reader.Add(nBody + 4, 4, SLengthField::Big); // the number of entries
        } else if (strType == "stsz") {
            reader.Add(nBody + 8, 4, SLengthField::Big);
        } else if (strType == "stsd") {
            reader.Add(nBody + 4, 4, SLengthField::Big);
            WalkBoxes(reader, nBody + 8, nBoxEnd, nDepth + 1);
        } else if (strType == "avc1" || strType == "mp4v" || strType == "s263" || strType == "h263") {
            reader.Add(nBody + 24, 2, SLengthField::Big); // width
            reader.Add(nBody + 26, 2, SLengthField::Big); // height
            WalkBoxes(reader, nBody + 78, nBoxEnd, nDepth + 1);
        } else if (strType == "mp4a" || strType == "samr") {
            reader.Add(nBody + 16, 2, SLengthField::Big); // channels
            reader.Add(nBody + 18, 2, SLengthField::Big); // bits a sample
            reader.Add(nBody + 24, 4, SLengthField::Big); // sample rate
            WalkBoxes(reader, nBody + 28, nBoxEnd, nDepth + 1);
        } else if (strType == "avcC") {
            reader.Add(nBody + 6, 2, SLengthField::Big); // of the first sequence parameter set
        } else if ((strType == "mvhd" || strType == "mdhd") && bVersion0) {
            reader.Add(nBody + 12, 4, SLengthField::Big); // time scale
            reader.Add(nBody + 16, 4, SLengthField::Big); // duration
        } else if (strType == "tkhd" && bVersion0) {
            reader.Add(nBody + 20, 4, SLengthField::Big);
        }
        nAt = nBoxEnd;
    }
}

// RIFF (WAV, AVI) little-endian, and IFF (AIFF) big-endian.
void WalkChunks(CReader& reader, size_t nStart, size_t nEnd, SLengthField::EOrder eOrder, int nDepth)
{
    const auto read = [&](size_t nAt) {
        return eOrder == SLengthField::Big ? reader.Big(nAt, 4) : reader.Little(nAt, 4);
    };
    const auto add = [&](size_t nAt, size_t nWidth = 4) { reader.Add(nAt, nWidth, eOrder); };
    std::string_view strStreamType; // of the stream header before a stream format
    for (size_t nAt = nStart; nAt + 8 <= nEnd && nDepth < kMostDepth && !reader.Full();) {
        const std::string_view strId = reader.Text(nAt, 4);
        const uint64_t nSize = read(nAt + 4);
        add(nAt + 4);
        const size_t nBody = nAt + 8;
        const size_t nChunkEnd = nSize > nEnd - nBody ? nEnd : static_cast<size_t>(nBody + nSize);
        if (strId == "RIFF" || strId == "LIST" || strId == "FORM") {
            WalkChunks(reader, nBody + 4, nChunkEnd, eOrder, nDepth + 1);
        } else if (strId == "avih") {
            for (const size_t nField : {16, 24, 28, 32, 36}) // frames, streams, buffer, width, height
                add(nBody + nField);
        } else if (strId == "strh") {
            strStreamType = reader.Text(nBody, 4);
            for (const size_t nField : {20, 24, 32, 36}) // scale, rate, length, buffer
                add(nBody + nField);
        } else if (strId == "strf" && strStreamType == "vids") {
            for (const size_t nField : {0, 4, 8, 20}) // header size, width, height, image size
                add(nBody + nField);
            add(nBody + 14, 2); // bits a pixel
        } else if (strId == "strf" && strStreamType == "auds") {
            for (const size_t nField : {2, 12, 14, 16}) // channels, block, bits a sample, extra bytes
                add(nBody + nField, 2);
        } else if (strId == "fmt ") {
            add(nBody + 2, 2); // channels
            add(nBody + 8);    // bytes a second
            add(nBody + 12, 2);
            add(nBody + 16, 2); // the size of the extra bytes
        } else if (strId == "COMM") {
            add(nBody, 2);
            add(nBody + 2); // sample frames
            add(nBody + 6, 2);
        } else if (strId == "SSND") {
            add(nBody); // offset
            add(nBody + 4);
        }
        if (nSize > nEnd - nBody)
            return;
        nAt = nBody + nSize + (nSize & 1);
    }
}

void FindAuFields(CReader& reader)
{
    for (const size_t nAt : {4, 8, 16, 20}) // data offset, data size, sample rate, channels
        reader.Add(nAt, 4, SLengthField::Big);
}

// ASF: objects of a GUID and a 64-bit size. The header object holds others.
void FindAsfFields(CReader& reader)
{
    constexpr std::string_view kFileProperties = "\xA1\xDC\xAB\x8C";
    constexpr std::string_view kStreamProperties = "\x91\x07\xDC\xB7";
    constexpr std::string_view kHeaderExtension = "\xB5\x03\xBF\x5F";
    const uint64_t nHeaderSize = reader.Little(16, 8);
    reader.Add(16, 8, SLengthField::Little);
    reader.Add(24, 4, SLengthField::Little); // the number of objects
    const size_t nHeaderEnd = std::min<uint64_t>(nHeaderSize, reader.GetSize());
    for (size_t nAt = 30; nAt + 24 <= nHeaderEnd && !reader.Full();) {
        const uint64_t nSize = reader.Little(nAt + 16, 8);
        reader.Add(nAt + 16, 8, SLengthField::Little);
        if (reader.Is(nAt, kFileProperties)) {
            for (const size_t nField : {40, 56, 64, 72, 80}) // file size, packets, play and send duration, preroll
                reader.Add(nAt + nField, 8, SLengthField::Little);
            for (const size_t nField : {92, 96, 100}) // packet sizes, bit rate
                reader.Add(nAt + nField, 4, SLengthField::Little);
        } else if (reader.Is(nAt, kStreamProperties)) {
            reader.Add(nAt + 64, 4, SLengthField::Little);
            reader.Add(nAt + 68, 4, SLengthField::Little);
            // In the stream's format. Of video: the width and height, the size of the format's data, the size of
            // the bitmap header and its width and height. Of audio: the channels, the block and the extra bytes.
            for (const size_t nField : {0, 4, 11, 15, 19})
                reader.Add(nAt + 78 + nField, 4, SLengthField::Little);
            for (const size_t nField : {2, 9, 12, 16})
                reader.Add(nAt + 78 + nField, 2, SLengthField::Little);
        } else if (reader.Is(nAt, kHeaderExtension)) {
            reader.Add(nAt + 42, 4, SLengthField::Little);
        }
        if (nSize < 24 || nSize > nHeaderEnd - nAt)
            break;
        nAt += nSize;
    }
    // The data object follows the header.
    reader.Add(nHeaderEnd + 16, 8, SLengthField::Little);
    reader.Add(nHeaderEnd + 40, 8, SLengthField::Little);
}

void FindPngFields(CReader& reader)
{
    for (size_t nAt = 8; nAt + 8 <= reader.GetSize() && !reader.Full();) {
        const uint64_t nLength = reader.Big(nAt, 4);
        reader.Add(nAt, 4, SLengthField::Big);
        if (reader.Is(nAt + 4, "IHDR")) {
            reader.Add(nAt + 8, 4, SLengthField::Big);
            reader.Add(nAt + 12, 4, SLengthField::Big);
        }
        nAt += 12 + nLength;
    }
}

void FindBmpFields(CReader& reader)
{
    for (const size_t nAt : {2, 10, 14, 18, 22, 34, 46}) // file size, offset of the bits, header size, width...
        reader.Add(nAt, 4, SLengthField::Little);
    reader.Add(28, 2, SLengthField::Little);
}

void FindGifFields(CReader& reader)
{
    reader.Add(6, 2, SLengthField::Little);
    reader.Add(8, 2, SLengthField::Little);
    const auto tableSize = [&](size_t nFlagsAt) {
        const uint8_t nFlags = reader.Byte(nFlagsAt);
        return (nFlags & 0x80) != 0 ? size_t{3} << ((nFlags & 7) + 1) : 0;
    };
    const auto skipBlocks = [&](size_t nAt) {
        while (nAt < reader.GetSize() && reader.Byte(nAt) != 0 && !reader.Full()) {
            reader.Add(nAt, 1, SLengthField::Little);
            nAt += 1 + reader.Byte(nAt);
        }
        return nAt + 1;
    };
    for (size_t nAt = 13 + tableSize(10); nAt < reader.GetSize() && !reader.Full();) {
        if (reader.Byte(nAt) == 0x21) {
            nAt = skipBlocks(nAt + 2);
        } else if (reader.Byte(nAt) == 0x2C) {
            for (const size_t nField : {1, 3, 5, 7}) // left, top, width, height
                reader.Add(nAt + nField, 2, SLengthField::Little);
            nAt = skipBlocks(nAt + 10 + tableSize(nAt + 9) + 1);
        } else {
            break;
        }
    }
}

void FindJpegFields(CReader& reader)
{
    for (size_t nAt = 2; reader.Byte(nAt) == 0xFF && !reader.Full();) {
        const uint8_t nMarker = reader.Byte(nAt + 1);
        if ((nMarker >= 0xD0 && nMarker <= 0xD9) || nMarker == 0x01) {
            nAt += 2;
            continue;
        }
        reader.Add(nAt + 2, 2, SLengthField::Big);
        if (nMarker >= 0xC0 && nMarker <= 0xC3) {
            reader.Add(nAt + 5, 2, SLengthField::Big); // height
            reader.Add(nAt + 7, 2, SLengthField::Big); // width
        }
        if (nMarker == 0xDA)
            break;
        nAt += 2 + reader.Big(nAt + 2, 2);
    }
}

// MPEG program streams: the length of each packet that has one.
void FindMpegFields(CReader& reader)
{
    constexpr size_t kLookedAt = 64 * 1024;
    for (size_t nAt = 0; nAt + 6 <= std::min(reader.GetSize(), kLookedAt) && !reader.Full(); ++nAt) {
        if (reader.Is(nAt, std::string_view("\0\0\1", 3)) && reader.Byte(nAt + 3) >= 0xBB) {
            reader.Add(nAt + 4, 2, SLengthField::Big);
            nAt += 5;
        }
    }
}

void FindMp3Fields(CReader& reader)
{
    if (reader.Is(0, "ID3"))
        reader.Add(6, 4, SLengthField::Synchsafe);
    constexpr size_t kLookedAt = 4096;
    for (size_t nAt = 0; nAt + 16 <= std::min(reader.GetSize(), kLookedAt); ++nAt) {
        if (reader.Is(nAt, "Xing") || reader.Is(nAt, "Info")) {
            reader.Add(nAt + 8, 4, SLengthField::Big);  // frames
            reader.Add(nAt + 12, 4, SLengthField::Big); // bytes
            break;
        }
    }
}

void FindFlacFields(CReader& reader)
{
    for (size_t nAt = 4; nAt + 4 <= reader.GetSize() && !reader.Full();) {
        const uint8_t nHeader = reader.Byte(nAt);
        reader.Add(nAt + 1, 3, SLengthField::Big);
        if ((nHeader & 0x7F) == 0) { // the stream's information: block and frame sizes
            for (const size_t nField : {4, 6})
                reader.Add(nAt + nField, 2, SLengthField::Big);
            for (const size_t nField : {8, 11})
                reader.Add(nAt + nField, 3, SLengthField::Big);
        }
        if ((nHeader & 0x80) != 0)
            break;
        nAt += 4 + reader.Big(nAt + 1, 3);
    }
}

// The width of a Matroska number, from its first byte; 0 for none.
size_t GetEbmlWidth(uint8_t nFirst)
{
    for (size_t nWidth = 1; nWidth <= 8; ++nWidth)
        if ((nFirst & (0x100 >> nWidth)) != 0)
            return nWidth;
    return 0;
}

void WalkElements(CReader& reader, size_t nStart, size_t nEnd, int nDepth)
{
    static const std::set<uint64_t> kMasters = {0x18538067, 0x1F43B675, 0x1654AE6B, 0xAE,
                                                0x114D9B74, 0x1549A966, 0xE0,       0xE1};
    for (size_t nAt = nStart; nAt < nEnd && nDepth < kMostDepth && !reader.Full();) {
        const size_t nIdWidth = GetEbmlWidth(reader.Byte(nAt));
        const size_t nSizeAt = nAt + nIdWidth;
        const size_t nSizeWidth = GetEbmlWidth(reader.Byte(nSizeAt));
        if (nIdWidth == 0 || nIdWidth > 4 || nSizeWidth == 0 || !reader.Fits(nSizeAt, nSizeWidth))
            return;
        const uint64_t nId = reader.Big(nAt, nIdWidth);
        const uint64_t nMask = nSizeWidth == 8 ? 0x00FF'FFFF'FFFF'FFFF : (uint64_t{1} << (7 * nSizeWidth)) - 1;
        const uint64_t nSize = reader.Big(nSizeAt, nSizeWidth) & nMask;
        reader.Add(nSizeAt, nSizeWidth, SLengthField::Ebml);
        const size_t nBody = nSizeAt + nSizeWidth;
        const size_t nElementEnd = nSize == nMask || nSize > nEnd - nBody ? nEnd : static_cast<size_t>(nBody + nSize);
        if (kMasters.contains(nId))
            WalkElements(reader, nBody, nElementEnd, nDepth + 1);
        nAt = nElementEnd;
    }
}

void FindTiffFields(CReader& reader)
{
    const SLengthField::EOrder eOrder = reader.Is(0, "MM") ? SLengthField::Big : SLengthField::Little;
    const auto read = [&](size_t nAt, size_t nWidth) {
        return eOrder == SLengthField::Big ? reader.Big(nAt, nWidth) : reader.Little(nAt, nWidth);
    };
    reader.Add(4, 4, eOrder);
    const size_t nDirectory = read(4, 4);
    const size_t nEntries = read(nDirectory, 2);
    reader.Add(nDirectory, 2, eOrder);
    for (size_t n = 0; n < nEntries && reader.Fits(nDirectory + 2 + 12 * n, 12) && !reader.Full(); ++n) {
        reader.Add(nDirectory + 2 + 12 * n + 4, 4, eOrder); // the number of values
        reader.Add(nDirectory + 2 + 12 * n + 8, 4, eOrder); // the value, or where the values are
    }
}

bool IsOneOf(const std::string& strExtension, std::initializer_list<std::string_view> extensions)
{
    return std::ranges::find(extensions, strExtension) != extensions.end();
}

size_t NearStart(std::mt19937& random, size_t nSize)
{
    const double fPlace = std::uniform_real_distribution<double>(0, 1)(random);
    return std::min(static_cast<size_t>(static_cast<double>(nSize) * fPlace * fPlace * fPlace), nSize - 1);
}

// From 1 to nMost, small ones likelier.
size_t SomeLength(std::mt19937& random, size_t nMost)
{
    const double fLog = std::uniform_real_distribution<double>(0, std::log(static_cast<double>(nMost)))(random);
    return std::max<size_t>(1, static_cast<size_t>(std::exp(fLog)));
}

std::string ListPlaces(const std::vector<size_t>& places)
{
    std::string strList;
    for (const size_t nPlace : places)
        strList += (strList.empty() ? "" : ", ") + std::to_string(nPlace);
    return strList;
}

SMutant ChangeBytes(std::string strBytes, EMutation eMutation, std::mt19937& random)
{
    const size_t nCount = SomeLength(random, 16);
    std::vector<size_t> places;
    for (size_t n = 0; n < nCount; ++n) {
        const size_t nAt = NearStart(random, strBytes.size());
        if (eMutation == EMutation::FlipBits)
            strBytes[nAt] = static_cast<char>(strBytes[nAt] ^ (1 << random() % 8));
        else
            strBytes[nAt] = static_cast<char>(random());
        places.push_back(nAt);
    }
    std::ranges::sort(places);
    return {eMutation, std::move(strBytes),
            std::string(eMutation == EMutation::FlipBits ? "flipped a bit" : "set a byte") + " at "
                + ListPlaces(places)};
}

SMutant OverwriteRun(std::string strBytes, EMutation eMutation, std::mt19937& random)
{
    const size_t nAt = NearStart(random, strBytes.size());
    const size_t nLength = std::min(SomeLength(random, 1024), strBytes.size() - nAt);
    for (size_t n = nAt; n < nAt + nLength; ++n)
        strBytes[n] = eMutation == EMutation::ZeroRun ? '\0' : static_cast<char>(random());
    return {eMutation, std::move(strBytes),
            std::string(eMutation == EMutation::ZeroRun ? "zeroed " : "scrambled ") + std::to_string(nLength)
                + " bytes at " + std::to_string(nAt)};
}

SMutant MoveBlock(std::string strBytes, EMutation eMutation, std::mt19937& random)
{
    const size_t nAt = NearStart(random, strBytes.size());
    const size_t nLength = std::min(SomeLength(random, 8192), strBytes.size() - nAt);
    std::string strWhat = std::to_string(nLength) + " bytes at " + std::to_string(nAt);
    if (eMutation == EMutation::Duplicate) {
        strBytes.insert(nAt + nLength, strBytes.substr(nAt, nLength));
        return {eMutation, std::move(strBytes), "repeated " + strWhat};
    }
    strBytes.erase(nAt, nLength);
    return {eMutation, std::move(strBytes), "cut " + strWhat};
}

SMutant Truncate(const std::string& strBytes, std::mt19937& random)
{
    const double fPlace = std::uniform_real_distribution<double>(0, 1)(random);
    const auto nKept = static_cast<size_t>(static_cast<double>(strBytes.size()) * fPlace * fPlace);
    return {EMutation::Truncate, strBytes.substr(0, nKept),
            "kept " + std::to_string(nKept) + " of " + std::to_string(strBytes.size()) + " bytes"};
}

void WriteHuge(std::string& strBytes, const SLengthField& field, std::mt19937& random)
{
    // All ones, the largest signed value, the smallest negative one, or a few times the file.
    const uint64_t nFile = strBytes.size();
    const uint64_t nAllOnes = field.nWidth >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * field.nWidth)) - 1;
    const std::array<uint64_t, 4> values = {nAllOnes, nAllOnes >> 1, (nAllOnes >> 1) + 1,
                                            std::min(nAllOnes, nFile * (2 + random() % 64))};
    uint64_t nValue = values.at(random() % values.size());
    switch (field.eOrder) {
    case SLengthField::Big:
        for (size_t n = field.nWidth; n-- > 0; nValue >>= 8)
            strBytes[field.nOffset + n] = static_cast<char>(nValue);
        break;
    case SLengthField::Little:
        for (size_t n = 0; n < field.nWidth; ++n, nValue >>= 8)
            strBytes[field.nOffset + n] = static_cast<char>(nValue);
        break;
    case SLengthField::Synchsafe:
        for (size_t n = 0; n < field.nWidth; ++n)
            strBytes[field.nOffset + n] = '\x7F';
        break;
    case SLengthField::Ebml:
        // The width stays; every bit of the value is set but the last, or all of them, which means "unknown".
        strBytes[field.nOffset] = static_cast<char>(0x1FF >> field.nWidth);
        for (size_t n = 1; n < field.nWidth; ++n)
            strBytes[field.nOffset + n] = '\xFF';
        if (random() % 2 != 0)
            strBytes[field.nOffset + field.nWidth - 1] =
                static_cast<char>(strBytes[field.nOffset + field.nWidth - 1] - 1);
        break;
    }
}

SMutant MakeLengthHuge(std::string strBytes, const std::string& strExtension, std::mt19937& random)
{
    std::vector<SLengthField> fields = FindLengthFields(strBytes, strExtension);
    std::string strWhat = "made huge the length at ";
    if (fields.empty() && strBytes.size() < 4)
        return {EMutation::HugeLength, std::move(strBytes), "found no room for a length"};
    if (fields.empty()) {
        // Something that may be a length, where the header is.
        const size_t nAt = NearStart(random, std::min<size_t>(strBytes.size(), 512) - 3);
        fields = {{nAt, 4, random() % 2 != 0 ? SLengthField::Big : SLengthField::Little}};
        strWhat = "made huge the four bytes at ";
    }
    const SLengthField field = fields.at(random() % fields.size());
    WriteHuge(strBytes, field, random);
    return {EMutation::HugeLength, std::move(strBytes), strWhat + std::to_string(field.nOffset)};
}

} // namespace

std::vector<SLengthField> FindLengthFields(const std::string& strBytes, const std::string& strExtension)
{
    CFields fields;
    CReader reader(strBytes, fields);
    if (IsOneOf(strExtension, {".mp4", ".m4a", ".m4v", ".3gp", ".3gpp", ".3g2", ".mov"}))
        WalkBoxes(reader, 0, strBytes.size(), 0);
    else if (IsOneOf(strExtension, {".wav", ".avi"}))
        WalkChunks(reader, 0, strBytes.size(), SLengthField::Little, 0);
    else if (IsOneOf(strExtension, {".aif", ".aiff"}))
        WalkChunks(reader, 0, strBytes.size(), SLengthField::Big, 0);
    else if (strExtension == ".au")
        FindAuFields(reader);
    else if (IsOneOf(strExtension, {".wmv", ".wma", ".asf"}))
        FindAsfFields(reader);
    else if (strExtension == ".png")
        FindPngFields(reader);
    else if (strExtension == ".bmp")
        FindBmpFields(reader);
    else if (strExtension == ".gif")
        FindGifFields(reader);
    else if (IsOneOf(strExtension, {".jpg", ".jpeg"}))
        FindJpegFields(reader);
    else if (IsOneOf(strExtension, {".mpg", ".mpeg", ".vob"}))
        FindMpegFields(reader);
    else if (strExtension == ".mp3")
        FindMp3Fields(reader);
    else if (strExtension == ".flac")
        FindFlacFields(reader);
    else if (IsOneOf(strExtension, {".mkv", ".mka"}))
        WalkElements(reader, 0, strBytes.size(), 0);
    else if (IsOneOf(strExtension, {".tif", ".tiff"}))
        FindTiffFields(reader);
    return fields;
}

SMutant Mutate(const std::string& strBytes, const std::string& strExtension, EMutation eMutation, std::mt19937& random)
{
    if (strBytes.empty())
        return {eMutation, strBytes, "nothing to change"};
    switch (eMutation) {
    case EMutation::FlipBits:
    case EMutation::SetBytes:
        return ChangeBytes(strBytes, eMutation, random);
    case EMutation::ZeroRun:
    case EMutation::RandomRun:
        return OverwriteRun(strBytes, eMutation, random);
    case EMutation::Truncate:
        return Truncate(strBytes, random);
    case EMutation::Duplicate:
    case EMutation::Cut:
        return MoveBlock(strBytes, eMutation, random);
    case EMutation::HugeLength:
        return MakeLengthHuge(strBytes, strExtension, random);
    }
    return {eMutation, strBytes, "unchanged"};
}

const char* GetName(EMutation eMutation)
{
    constexpr std::array kNames = {"bits", "bytes", "zeros", "noise", "truncated", "repeated", "cut", "huge-length"};
    return kNames.at(static_cast<size_t>(eMutation));
}
