// A build tool: adds to widl's draft of the type library the two things that widl cannot write, the string constants
// of a module and a source interface that stays in its own library. It edits the file, which is the same at both
// widths, so the build has to run no Windows program.
//
//     finish-type-library DRAFT.tlb QEvent.tlb OUTPUT.tlb

#include "qtranscoder/QTranscodeConstants.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

using CBytes = std::string;

struct SConstant {
    std::string_view strName;
    std::string_view strValue;
};

#define CONSTANT_ROW(name, text) {#name, text},
constexpr SConstant kConstants[] = {QTRANSCODE_CONSTANTS(CONSTANT_ROW)};

// A file is a header, the offsets of the type records, a directory of segments, the segments, and then one block of
// members for each type. Offsets count from the start of their segment; kNone is no offset.
constexpr int32_t kNone = -1;
constexpr int32_t kHeaderSize = 84;
constexpr int32_t kTypeSize = 100;
constexpr int32_t kDirectoryEntrySize = 16;
constexpr int32_t kGuidSize = 16;

// Byte positions in the header, in a type record, and in a coclass's entry for an interface.
enum {
    kLibraryGuid = 8,
    kLibraryLocale = 16,
    kLibraryVersion = 24,
    kTypeCount = 32,
    kNameCount = 48,
    kNameCharacters = 52,
    kImportCount = 80
};
enum {
    kTypeKind = 0,
    kTypeMembers = 4,
    kTypeMemoryHint = 8,
    kTypeMemberHint = 12,
    kTypeMemberCounts = 24,
    kTypeGuid = 44,
    kTypeName = 52,
    kTypeFirstInterface = 84
};
enum { kInterfaceType = 0, kInterfaceNext = 12 };

enum ESegment {
    kTypes,
    kImportedTypes,
    kImportedFiles,
    kInterfaces,
    kGuidBuckets,
    kGuids,
    kNameBuckets,
    kNames,
    kValues = 11,
    kSegmentCount = 15
};

template <class T = int32_t>
T Get(const CBytes& bytes, size_t nPosition)
{
    T value{};
    std::memcpy(&value, &bytes.at(nPosition + sizeof value - 1) - (sizeof value - 1), sizeof value);
    return value;
}

template <class... Values>
CBytes Pack(Values... values)
{
    return (CBytes(reinterpret_cast<const char*>(&values), sizeof values) + ...);
}

void Set(CBytes& bytes, size_t nPosition, int32_t nValue)
{
    bytes.replace(nPosition, sizeof nValue, Pack(nValue));
}

void Add(CBytes& bytes, size_t nPosition, int32_t nAmount)
{
    Set(bytes, nPosition, Get(bytes, nPosition) + nAmount);
}

int32_t SizeOf(std::string_view bytes)
{
    return static_cast<int32_t>(bytes.size());
}

// Returns the record's offset.
int32_t Append(CBytes& segment, const CBytes& record)
{
    const int32_t nOffset = SizeOf(segment);
    segment += record + CBytes((4 - record.size() % 4) % 4, 'W');
    return nOffset;
}

// LHashValOfNameSys for English, by which Windows looks names up.
uint16_t HashName(std::string_view strName)
{
    uint32_t nHash = 0x0DEADBEE;
    for (const char ch : strName) {
        const int nUpper = std::toupper(ch);
        nHash = 37 * nHash + (nUpper == 'W' ? 'V' : nUpper == 'Y' ? 'U' : nUpper);
    }
    return static_cast<uint16_t>(nHash % 65599);
}

class CTypeLibraryFile {
public:
    explicit CTypeLibraryFile(const std::filesystem::path& path) : m_strFilename(path.filename().string())
    {
        std::ifstream file(path, std::ios::binary);
        const CBytes bytes(std::istreambuf_iterator<char>(file), {});
        if (!bytes.starts_with("MSFT"))
            throw std::runtime_error(path.string() + " is not a type library");

        m_nDirectory = kHeaderSize + 4 * Get(bytes, kTypeCount);
        m_Head = bytes.substr(0, m_nDirectory + kSegmentCount * kDirectoryEntrySize);
        m_nOldMembers = SizeOf(m_Head);
        for (int i = 0; i < kSegmentCount; ++i) {
            if (const int32_t nStart = Get(bytes, DirectoryEntry(i)); nStart != kNone)
                m_Segments[i] = bytes.substr(nStart, Get(bytes, DirectoryEntry(i) + 4));
            m_nOldMembers += SizeOf(m_Segments[i]);
        }
        m_Members = bytes.substr(m_nOldMembers);
    }

    void Save(const std::filesystem::path& path)
    {
        // The segments keep their order in the file, which is not that of the directory.
        std::array<int, kSegmentCount> order{};
        std::ranges::generate(order, [i = 0]() mutable { return i++; });
        std::ranges::sort(order, {}, [&](int i) { return Get(m_Head, DirectoryEntry(i)); });

        int32_t nPosition = SizeOf(m_Head);
        for (const int i : order) {
            Set(m_Head, DirectoryEntry(i), m_Segments[i].empty() ? kNone : nPosition);
            Set(m_Head, DirectoryEntry(i) + 4, SizeOf(m_Segments[i]));
            nPosition += SizeOf(m_Segments[i]);
        }
        for (int32_t nType = 0; nType < SizeOf(m_Segments[kTypes]); nType += kTypeSize)
            Add(m_Segments[kTypes], nType + kTypeMembers, nPosition - m_nOldMembers);

        std::ofstream file(path, std::ios::binary);
        file.exceptions(std::ios::failbit | std::ios::badbit);
        file << m_Head;
        for (const int i : order)
            file << m_Segments[i];
        file << m_Members << std::flush;
    }

    // Gives kConstants to a module that has no members.
    void AddConstants(std::string_view strModule)
    {
        constexpr int32_t kRecordSize = 20;
        constexpr uint32_t kStringType = 0x80080008;   // VT_BSTR, held in place
        constexpr uint32_t kConstantKind = 0x00340002; // VAR_CONST, and the size of a VARDESC with its VARIANT
        constexpr int32_t kFirstMemberId = 0x40000000;
        constexpr int16_t kVtBstr = 8;

        const int32_t nType = FindType(strModule);
        CBytes records;
        CBytes ids;
        CBytes names;
        CBytes offsets;
        int32_t nCount = 0;
        for (const auto& [strName, strValue] : kConstants) {
            const int32_t nValue = Append(m_Segments[kValues], Pack(kVtBstr, SizeOf(strValue)) + CBytes(strValue));
            offsets += Pack(SizeOf(records));
            records += Pack(kRecordSize | nCount << 16, kStringType, 0, kConstantKind, nValue);
            ids += Pack(kFirstMemberId + nCount++);
            names += Pack(AddMemberName(strName, nType));
        }

        CBytes& types = m_Segments[kTypes];
        Set(types, nType + kTypeMembers, m_nOldMembers + SizeOf(m_Members));
        Set(types, nType + kTypeMemberCounts, nCount << 16);
        // What widl writes for this many variables.
        Set(types, nType + kTypeMemoryHint, 0x340);
        Set(types, nType + kTypeMemberHint, 0x2C * nCount);
        m_Members += Pack(SizeOf(records)) + records + ids + names + offsets;
    }

    // Makes the second interface of a coclass a type of another library.
    void ImportSecondInterface(std::string_view strCoclass, const CTypeLibraryFile& other,
                               std::string_view strInterface)
    {
        constexpr int32_t kFoundByGuid = 0x10000;
        constexpr int32_t kOwnerOfImportedFile = 2;

        const int32_t nFileGuid = AddGuid(other.GetGuid(Get(other.m_Head, kLibraryGuid)), kOwnerOfImportedFile);
        const auto nNameField = static_cast<int16_t>(other.m_strFilename.size() << 2 | 1);
        const int32_t nFile = Append(m_Segments[kImportedFiles], Pack(nFileGuid, Get(m_Head, kLibraryLocale),
                                                                      Get(other.m_Head, kLibraryVersion), nNameField)
                                                                     + other.m_strFilename);

        const CBytes type = other.m_Segments[kTypes].substr(other.FindType(strInterface), kTypeSize);
        const int32_t nFlags = (Get(type, kTypeKind) & 0xF) << 24 | kFoundByGuid | Get(m_Head, kImportCount);
        const int32_t nReference = SizeOf(m_Segments[kImportedTypes]) | 1;
        Append(m_Segments[kImportedTypes],
               Pack(nFlags, nFile, AddGuid(other.GetGuid(Get(type, kTypeGuid)), nReference)));
        Add(m_Head, kImportCount, 1);

        CBytes& interfaces = m_Segments[kInterfaces];
        const int32_t nFirst = Get(m_Segments[kTypes], FindType(strCoclass) + kTypeFirstInterface);
        Set(interfaces, Get(interfaces, nFirst + kInterfaceNext) + kInterfaceType, nReference);
    }

private:
    size_t DirectoryEntry(int nSegment) const { return m_nDirectory + nSegment * kDirectoryEntrySize; }

    CBytes GetGuid(int32_t nOffset) const { return m_Segments[kGuids].substr(nOffset, kGuidSize); }

    // A name's record: its owner, the next of its bucket, one byte each of length and flags, the hash, the text.
    int32_t FindType(std::string_view strName) const
    {
        const CBytes& names = m_Segments[kNames];
        for (int32_t nType = 0; nType < SizeOf(m_Segments[kTypes]); nType += kTypeSize) {
            const int32_t nName = Get(m_Segments[kTypes], nType + kTypeName);
            if (names.substr(nName + 12, Get<uint8_t>(names, nName + 8)) == strName)
                return nType;
        }
        throw std::runtime_error(m_strFilename + " has no type " + CBytes(strName));
    }

    int32_t AddMemberName(std::string_view strName, int32_t nOwner)
    {
        constexpr uint8_t kUniqueGlobalName = 0x30;
        const uint16_t nHash = HashName(strName);
        const int32_t nNext = PushOntoBucket(kNameBuckets, nHash % 128, kNames);
        Add(m_Head, kNameCount, 1);
        Add(m_Head, kNameCharacters, SizeOf(strName));
        const auto nLength = static_cast<uint8_t>(strName.size());
        return Append(m_Segments[kNames], Pack(nOwner, nNext, nLength, kUniqueGlobalName, nHash) + CBytes(strName));
    }

    int32_t AddGuid(const CBytes& guid, int32_t nOwner)
    {
        size_t nHash = 0;
        for (size_t i = 0; i < guid.size(); i += 2)
            nHash ^= Get<uint16_t>(guid, i);
        const int32_t nNext = PushOntoBucket(kGuidBuckets, nHash % 32, kGuids);
        return Append(m_Segments[kGuids], guid + Pack(nOwner, nNext));
    }

    // Makes the record that is appended next the first of a hash bucket, and returns the former first.
    int32_t PushOntoBucket(ESegment eBuckets, size_t nBucket, ESegment eRecords)
    {
        const int32_t nFormer = Get(m_Segments[eBuckets], 4 * nBucket);
        Set(m_Segments[eBuckets], 4 * nBucket, SizeOf(m_Segments[eRecords]));
        return nFormer;
    }

    std::string m_strFilename;
    CBytes m_Head; // all that stands before the segments
    std::array<CBytes, kSegmentCount> m_Segments;
    CBytes m_Members;
    int32_t m_nDirectory = 0;
    int32_t m_nOldMembers = 0; // where the members stood in the file that was read
};

} // namespace

int main(int argc, char* argv[])
{
    try {
        if (argc != 4)
            throw std::runtime_error("usage: finish-type-library DRAFT.tlb QEvent.tlb OUTPUT.tlb");
        CTypeLibraryFile library(argv[1]);
        library.AddConstants("QTranscodeConstants");
        library.ImportSecondInterface("QTranscoder", CTypeLibraryFile(argv[2]), "_QEventListener");
        library.Save(argv[3]);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}
