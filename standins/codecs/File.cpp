/*
 * Reads and writes files at explicit positions and turns each failure into a thrown COM error.
 * Both classes open their file in the constructor, so an object that exists has an open file.
 */
#include "standins/codecs/File.h"

#include "platform/ComError.h"

namespace {

void CheckWin32(bool bSucceeded)
{
    // The error is read before anything else can change it. A failure that left no error becomes
    // E_FAIL, since HRESULT_FROM_WIN32(0) would be S_OK.
    if (const DWORD nError = GetLastError(); !bSucceeded)
        ThrowComError(nError != ERROR_SUCCESS ? HRESULT_FROM_WIN32(nError) : E_FAIL);
}

CHandle OpenFile(const std::wstring& strPath, DWORD nAccess, DWORD nDisposition)
{
    CHandle hFile = AdoptHandle(
        CreateFileW(strPath.c_str(), nAccess, FILE_SHARE_READ, nullptr, nDisposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    CheckWin32(hFile != nullptr);
    return hFile;
}

// ReadFile or WriteFile, at a position and for all of the bytes.
template <class Transfer, class Byte>
void TransferAll(Transfer transfer, const CHandle& hFile, int64_t nPosition, std::span<Byte> bytes, DWORD nIfShort)
{
    // Carries the position in two halves: 0x100000005 becomes Offset 5 and OffsetHigh 1.
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(nPosition);
    where.OffsetHigh = static_cast<DWORD>(nPosition >> 32);
    DWORD nDone = 0;
    CheckWin32(transfer(hFile.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &nDone, &where));
    // A short transfer counts as a failure, so callers never have to deal with partly filled
    // buffers.
    if (nDone != bytes.size())
        ThrowComError(HRESULT_FROM_WIN32(nIfShort));
}

} // namespace

CInputFile::CInputFile(const std::wstring& strPath) : m_hFile(OpenFile(strPath, GENERIC_READ, OPEN_EXISTING))
{
    LARGE_INTEGER size{};
    CheckWin32(GetFileSizeEx(m_hFile.get(), &size));
    m_nSize = size.QuadPart;
}

void CInputFile::Read(int64_t nPosition, std::span<uint8_t> buffer)
{
    TransferAll(ReadFile, m_hFile, nPosition, buffer, ERROR_HANDLE_EOF);
}

COutputFile::COutputFile(const std::wstring& strPath) : m_hFile(OpenFile(strPath, GENERIC_WRITE, CREATE_ALWAYS)) {}

void COutputFile::Write(int64_t nPosition, std::span<const uint8_t> bytes)
{
    TransferAll(WriteFile, m_hFile, nPosition, bytes, ERROR_DISK_FULL);
}
