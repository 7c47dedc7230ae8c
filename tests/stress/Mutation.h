// Seeded damage to a file's bytes, of the kinds that disks, transfers and careless writers cause.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

enum class EMutation {
    FlipBits,   // a few bits
    SetBytes,   // a few bytes set to random values
    ZeroRun,    // a run of bytes set to 0
    RandomRun,  // a run of bytes set to random values
    Truncate,   // the file ends early
    Duplicate,  // a block is repeated at once
    Cut,        // a block is left out
    HugeLength, // a length, count or size of the container, set far beyond what the file holds
};

// A field that holds a length, size, count or dimension, where the file's own structure says so.
struct SLengthField {
    size_t nOffset = 0;
    size_t nWidth = 4; // in bytes: 1, 2, 3, 4 or 8; for a Matroska size, the width of its coded form
    enum EOrder { Big, Little, Synchsafe, Ebml } eOrder = Big;
};

// The length fields of a file, by the structure that its extension names (".mp4", ".avi"...). It reads as far as the
// bytes make sense, and returns what it found up to there.
std::vector<SLengthField> FindLengthFields(const std::string& strBytes, const std::string& strExtension);

struct SMutant {
    EMutation eMutation;
    std::string strBytes;
    std::string strWhat; // for a person: "flipped bits at 12, 40", "cut 300 bytes at 1024"...
};

// The same file, mutation and generator state make the same mutant. Places near the start are likelier, since that is
// where the headers are.
SMutant Mutate(const std::string& strBytes, const std::string& strExtension, EMutation eMutation, std::mt19937& random);

const char* GetName(EMutation eMutation);

inline constexpr EMutation kAllMutations[] = {
    EMutation::FlipBits, EMutation::SetBytes,  EMutation::ZeroRun, EMutation::RandomRun,
    EMutation::Truncate, EMutation::Duplicate, EMutation::Cut,     EMutation::HugeLength,
};
