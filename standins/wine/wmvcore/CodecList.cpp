/*
 * Reads the codec list out of an ASF header, front to back from the file's current position.
 * ReadCodecList checks the header object, then steps from object to object by their sizes until it
 * meets the list, which ReadEntries takes apart. Reads and skips go through one CFieldReader, so
 * each must consume exactly its field for the next to fall into place. A read that comes up short
 * raises NS_E_INVALID_DATA.
 */
#include "standins/wine/wmvcore/CodecList.h"

#include "platform/ComError.h"
#include "platform/Guid.h"

#include <nserror.h>

namespace {

constexpr GUID kHeaderObject = "75B22630-668E-11CF-A6D9-00AA0062CE6C"_guid;
constexpr GUID kCodecListObject = "86D15240-311D-11D0-A3A4-00A0C90348F6"_guid;
constexpr DWORD kMaxStreams = 127;

// Filled straight from the file: 16 bytes of GUID and 8 of size, with no padding between them.
struct SObjectHead {
    GUID id;
    LONGLONG nSize; // the head included
};

void Expect(bool bSound)
{
    if (!bSound)
        ThrowComError(NS_E_INVALID_DATA);
}

class CFieldReader {
public:
    explicit CFieldReader(HANDLE hFile) : m_hFile(hFile) {}

    template <class Field>
    Field Read()
    {
        Field field{};
        ReadBytes(&field, sizeof field);
        return field;
    }

    // A 16-bit count and that many characters.
    template <class String>
    String ReadCounted()
    {
        String strText(Read<WORD>(), 0);
        // The count is in characters: 5 wide ones take 10 bytes.
        ReadBytes(strText.data(), strText.size() * sizeof(typename String::value_type));
        return strText;
    }

    void Skip(LONGLONG nBytes) { Expect(SetFilePointerEx(m_hFile, {.QuadPart = nBytes}, nullptr, FILE_CURRENT)); }

private:
    void ReadBytes(void* pBuffer, DWORD nBytes)
    {
        DWORD nRead = 0;
        // At the end of the file ReadFile succeeds with fewer bytes, so the number read is checked
        // as well.
        Expect(ReadFile(m_hFile, pBuffer, nBytes, &nRead, nullptr) && nRead == nBytes);
    }

    HANDLE m_hFile;
};

std::vector<SListedCodec> ReadEntries(CFieldReader& reader)
{
    reader.Skip(sizeof(GUID)); // reserved
    const auto nEntries = reader.Read<DWORD>();
    // Checked before the vector is sized, so that a damaged count cannot ask for a huge
    // allocation.
    Expect(nEntries <= kMaxStreams);
    std::vector<SListedCodec> codecs(nEntries);
    for (SListedCodec& codec : codecs) {
        codec.nKind = reader.Read<WORD>();
        codec.strName = reader.ReadCounted<std::wstring>();
        codec.strDescription = reader.ReadCounted<std::wstring>();
        codec.strInformation = reader.ReadCounted<std::string>();
    }
    return codecs;
}

} // namespace

std::vector<SListedCodec> ReadCodecList(HANDLE hFile)
{
    CFieldReader reader(hFile);
    Expect(reader.Read<SObjectHead>().id == kHeaderObject);
    const auto nObjects = reader.Read<DWORD>();
    reader.Skip(sizeof(WORD)); // reserved
    for (DWORD i = 0; i < nObjects; ++i) {
        const auto head = reader.Read<SObjectHead>();
        if (head.id == kCodecListObject)
            return ReadEntries(reader);
        // The head has been read already, so an object of 100 bytes leaves 76 to skip. A size
        // below 24 would move the file position backwards.
        Expect(head.nSize >= LONGLONG{sizeof head});
        reader.Skip(head.nSize - LONGLONG{sizeof head});
    }
    return {};
}
