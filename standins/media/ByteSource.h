// The bytes of one input file.
#pragma once

#include <cstdint>
#include <span>

class CByteSource {
public:
    virtual ~CByteSource() = default;

    virtual int64_t GetSize() const = 0;
    // Fills the whole buffer, or raises.
    virtual void Read(int64_t nPosition, std::span<uint8_t> buffer) = 0;
};

// Whether the header of a RIFF, AIFF, AU or ASF file promises more bytes than there are.
bool IsShorterThanDeclared(CByteSource& source);
