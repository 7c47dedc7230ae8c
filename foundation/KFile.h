// A file of the C runtime.
#pragma once

#include <string>

class CKFile {
public:
    CKFile() = default;
    CKFile(const CKFile&) = delete;
    CKFile& operator=(const CKFile&) = delete;
    virtual ~CKFile();

    // Takes the C runtime's open flags. A file that is to be written gets its directory made.
    void OpenEx(const std::wstring& strPath, int nFlags);
    // In binary mode, at the start; an existing file is not truncated.
    void Open(const std::wstring& strPath, bool bForWriting);
    void CheckFileOpen() const;
    // Returns how many bytes were written, which may be fewer than asked.
    unsigned WriteBytes(const void* pData, unsigned nCount) const;
    void Close();

private:
    int m_nDescriptor = -1;
};
