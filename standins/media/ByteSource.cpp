#include "standins/media/ByteSource.h"

extern "C" {
#include <libavutil/intreadwrite.h>
}

#include <algorithm>
#include <string>

namespace {

using namespace std::string_view_literals;

// Writers miscount their own headers and padding by a few bytes.
constexpr int64_t kSlack = 64;
// A writer that could not go back to its header left a size this large, or zero.
constexpr uint32_t kPlaceholder = 0x7F000000;
constexpr size_t kAsfHeaderSearch = 64 << 10;
constexpr auto kAsfHeader = "\x30\x26\xB2\x75\x8E\x66\xCF\x11"sv;
constexpr auto kAsfFileProperties = "\xA1\xDC\xAB\x8C\x47\xA9\xCF\x11\x8E\xE4\x00\xC0\x0C\x20\x53\x65"sv;

// Zeros stand for what lies beyond the end.
std::string Peek(CByteSource& source, int64_t nPosition, size_t nSize)
{
    std::string bytes(nSize, '\0');
    if (const int64_t nLeft = source.GetSize() - nPosition; nLeft > 0) {
        const auto nThere = static_cast<size_t>(std::min(nLeft, static_cast<int64_t>(nSize)));
        source.Read(nPosition, {reinterpret_cast<uint8_t*>(bytes.data()), nThere});
    }
    return bytes;
}

int64_t Stated(uint32_t nSize)
{
    return nSize < kPlaceholder ? nSize : 0;
}

// A long AVI file is a row of RIFF chunks.
int64_t DeclaredRiffSize(CByteSource& source)
{
    int64_t nEnd = 0;
    for (std::string head; (head = Peek(source, nEnd, 8)).starts_with("RIFF");)
        nEnd += 8 + Stated(AV_RL32(&head[4]));
    return nEnd;
}

int64_t DeclaredAsfSize(CByteSource& source)
{
    constexpr size_t kSizeField = 40;
    constexpr size_t kFlagsField = 88;
    constexpr char kBroadcast = 1;
    const std::string header = Peek(source, 0, kAsfHeaderSearch);
    const size_t nObject = header.find(kAsfFileProperties);
    if (nObject >= header.size() - kFlagsField || (header[nObject + kFlagsField] & kBroadcast))
        return 0;
    return static_cast<int64_t>(AV_RL64(&header[nObject + kSizeField]));
}

int64_t DeclaredSize(CByteSource& source)
{
    const std::string head = Peek(source, 0, 12);
    if (head.starts_with("RIFF"))
        return DeclaredRiffSize(source);
    if (head.starts_with("FORM"))
        return 8 + Stated(AV_RB32(&head[4]));
    if (head.starts_with(".snd"))
        return Stated(AV_RB32(&head[4])) + Stated(AV_RB32(&head[8]));
    return head.starts_with(kAsfHeader) ? DeclaredAsfSize(source) : 0;
}

} // namespace

bool IsShorterThanDeclared(CByteSource& source)
{
    return DeclaredSize(source) > source.GetSize() + kSlack;
}
