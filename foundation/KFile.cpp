#include "foundation/KFile.h"

#include "foundation/KFileUtilities.h"
#include "foundation/KFrame.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

constexpr CKSource kSource{L".\\KFile", L"CKFile"};

CKFile::~CKFile()
{
    kSource.Frame(L"~CKFile").Shield([&] { Close(); });
}

void CKFile::OpenEx(const std::wstring& strPath, int nFlags)
{
    kSource.Guard(L"OpenEx", [&](const CKFrame& frame) {
        if (nFlags & (_O_WRONLY | _O_RDWR | _O_CREAT))
            CKFileUtilities::BuildDirectory(CKFileUtilities::GetPathFromFilename(strPath));
        else if (!CKFileUtilities::FileExists(strPath))
            throw frame.Win32Error(ERROR_FILE_NOT_FOUND).With(L"File", strPath);

        Close();
        const std::wstring strSystemPath = CKFileUtilities::GetUnicodePath(strPath);
        m_nDescriptor = _wsopen(strSystemPath.c_str(), nFlags, _SH_DENYNO, _S_IREAD | _S_IWRITE);
        if (m_nDescriptor == -1)
            throw frame.ErrnoError();
    });
}

void CKFile::Open(const std::wstring& strPath, bool bForWriting)
{
    kSource.Guard(L"Open", [&] { OpenEx(strPath, _O_BINARY | (bForWriting ? _O_RDWR | _O_CREAT : _O_RDONLY)); });
}

void CKFile::CheckFileOpen() const
{
    kSource.Guard(L"CheckFileOpen", [&](const CKFrame& frame) {
        if (m_nDescriptor == -1)
            throw frame.Error(L"File not open.", EKError_FileNotOpen);
    });
}

unsigned CKFile::WriteBytes(const void* pData, unsigned nCount) const
{
    return kSource.Guard(L"WriteBytes", [&](const CKFrame& frame) {
        CheckFileOpen();
        const int nWritten = _write(m_nDescriptor, pData, nCount);
        if (nWritten == -1)
            throw frame.ErrnoError();
        return static_cast<unsigned>(nWritten);
    });
}

void CKFile::Close()
{
    if (m_nDescriptor != -1)
        _close(m_nDescriptor);
    m_nDescriptor = -1;
}
