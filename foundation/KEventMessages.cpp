#include "foundation/KEventMessages.h"

#include <cstddef>
#include <cstring>

namespace {

// In the file, the headers and the two sections take one block each; in memory, one page each.
constexpr DWORD kBlock = 0x200;
constexpr DWORD kPage = 0x1000;
constexpr DWORD kResourceIndex = 1;
constexpr DWORD kRelocationIndex = 2;
constexpr DWORD kBlockCount = 3;

struct SHeaders {
    IMAGE_DOS_HEADER dos;
    IMAGE_NT_HEADERS32 nt;
    IMAGE_SECTION_HEADER resources;
    IMAGE_SECTION_HEADER relocations;
};

// One level of the resource tree, with a single entry.
struct SResourceLevel {
    IMAGE_RESOURCE_DIRECTORY directory;
    DWORD nId;
    DWORD nOffset;
};

struct SMessageTable {
    DWORD nBlocks = 1;
    MESSAGE_RESOURCE_BLOCK block{kEventMessageId, kEventMessageId, sizeof nBlocks + sizeof block};
    WORD nLength = sizeof nLength + sizeof nFlags + sizeof szText;
    WORD nFlags = MESSAGE_RESOURCE_UNICODE;
    wchar_t szText[6] = L"%1\r\n";
};

struct SResources {
    SResourceLevel type;
    SResourceLevel name;
    SResourceLevel language;
    IMAGE_RESOURCE_DATA_ENTRY data;
    SMessageTable table;
};

// A block without entries: there is nothing to fix, but it lets the loader place the file anywhere.
constexpr IMAGE_BASE_RELOCATION kRelocations{0, sizeof(IMAGE_BASE_RELOCATION)};

SResourceLevel Level(DWORD nId, DWORD nOffset)
{
    return {{0, 0, 0, 0, 0, 1}, nId, nOffset};
}

SResources Resources()
{
    constexpr DWORD kMessageTableType = 11;
    constexpr DWORD kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    return {Level(kMessageTableType, IMAGE_RESOURCE_DATA_IS_DIRECTORY | offsetof(SResources, name)),
            Level(1, IMAGE_RESOURCE_DATA_IS_DIRECTORY | offsetof(SResources, language)),
            Level(kEnglish, offsetof(SResources, data)),
            {kResourceIndex * kPage + offsetof(SResources, table), sizeof(SMessageTable), 0, 0},
            {}};
}

IMAGE_SECTION_HEADER Section(const char* pszName, DWORD nIndex, DWORD nSize, DWORD nMoreFlags)
{
    IMAGE_SECTION_HEADER section{};
    std::memcpy(section.Name, pszName, std::strlen(pszName) + 1);
    section.Misc.VirtualSize = nSize;
    section.VirtualAddress = nIndex * kPage;
    section.SizeOfRawData = kBlock;
    section.PointerToRawData = nIndex * kBlock;
    section.Characteristics = IMAGE_SCN_CNT_INITIALIZED_DATA | IMAGE_SCN_MEM_READ | nMoreFlags;
    return section;
}

IMAGE_OPTIONAL_HEADER32 OptionalHeader()
{
    IMAGE_OPTIONAL_HEADER32 header{};
    header.Magic = IMAGE_NT_OPTIONAL_HDR32_MAGIC;
    header.SizeOfInitializedData = 2 * kBlock;
    header.ImageBase = 0x10000000;
    header.SectionAlignment = kPage;
    header.FileAlignment = kBlock;
    header.MajorOperatingSystemVersion = 4;
    header.MajorSubsystemVersion = 4;
    header.SizeOfImage = kBlockCount * kPage;
    header.SizeOfHeaders = kBlock;
    header.Subsystem = IMAGE_SUBSYSTEM_WINDOWS_GUI;
    header.NumberOfRvaAndSizes = IMAGE_NUMBEROF_DIRECTORY_ENTRIES;
    header.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE] = {kResourceIndex * kPage, sizeof(SResources)};
    header.DataDirectory[IMAGE_DIRECTORY_ENTRY_BASERELOC] = {kRelocationIndex * kPage, sizeof kRelocations};
    return header;
}

SHeaders Headers()
{
    SHeaders headers{};
    headers.dos.e_magic = IMAGE_DOS_SIGNATURE;
    headers.dos.e_lfanew = offsetof(SHeaders, nt);
    headers.nt.Signature = IMAGE_NT_SIGNATURE;
    headers.nt.FileHeader.Machine = IMAGE_FILE_MACHINE_I386;
    headers.nt.FileHeader.NumberOfSections = 2;
    headers.nt.FileHeader.SizeOfOptionalHeader = sizeof headers.nt.OptionalHeader;
    headers.nt.FileHeader.Characteristics = IMAGE_FILE_EXECUTABLE_IMAGE | IMAGE_FILE_32BIT_MACHINE | IMAGE_FILE_DLL;
    headers.nt.OptionalHeader = OptionalHeader();
    headers.resources = Section(".rsrc", kResourceIndex, sizeof(SResources), 0);
    headers.relocations = Section(".reloc", kRelocationIndex, sizeof kRelocations, IMAGE_SCN_MEM_DISCARDABLE);
    return headers;
}

template <class Content>
void AppendBlock(std::vector<BYTE>& image, const Content& content)
{
    static_assert(sizeof content <= kBlock);
    image.resize(image.size() + kBlock);
    std::memcpy(&image[image.size() - kBlock], &content, sizeof content);
}

} // namespace

std::vector<BYTE> BuildEventMessageFile()
{
    std::vector<BYTE> image;
    AppendBlock(image, Headers());
    AppendBlock(image, Resources());
    AppendBlock(image, kRelocations);
    return image;
}
