// The files that the readers and the writers open. Every failure is a COM error.
#pragma once

#include "platform/Handle.h"
#include "standins/media/ByteSource.h"

#include <string>

class CInputFile : public CByteSource {
public:
    explicit CInputFile(const std::wstring& strPath);

    int64_t GetSize() const override { return m_nSize; }
    void Read(int64_t nPosition, std::span<uint8_t> buffer) override;

private:
    CHandle m_hFile;
    int64_t m_nSize = 0;
};

// Replaces a file of that name.
class COutputFile {
public:
    explicit COutputFile(const std::wstring& strPath);

    void Write(int64_t nPosition, std::span<const uint8_t> bytes);

private:
    CHandle m_hFile;
};
