#include "tests/windows/support/Files.h"

#include "foundation/KGUID.h"
#include "platform/Handle.h"
#include "platform/WideString.h"

#include <algorithm>
#include <stdexcept>

namespace {

void Require(bool bSucceeded, const char* pszAction, const std::wstring& strPath)
{
    if (bSucceeded)
        return;
    const std::string strError = std::to_string(GetLastError());
    throw std::runtime_error(pszAction + (" " + ToMultiByte(strPath, CP_UTF8)) + ": error " + strError);
}

std::wstring TempDirectory()
{
    wchar_t szPath[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, szPath);
    return szPath;
}

std::vector<std::wstring> NamesIn(const std::wstring& strDirectory)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    HANDLE hSearch = FindFirstFileW((strDirectory + L"\\*").c_str(), &entry);
    if (hSearch == INVALID_HANDLE_VALUE)
        return names;
    const COwned<HANDLE, FindClose> hOwner(hSearch);
    do {
        names.emplace_back(entry.cFileName);
    } while (FindNextFileW(hSearch, &entry));
    std::erase_if(names, [](const std::wstring& strName) { return strName == L"." || strName == L".."; });
    std::sort(names.begin(), names.end());
    return names;
}

void DeleteTree(const std::wstring& strPath)
{
    SetFileAttributesW(strPath.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (DeleteFileW(strPath.c_str()))
        return;
    const std::wstring strPrefix = strPath + L"\\";
    for (const std::wstring& strName : NamesIn(strPath))
        DeleteTree(strPrefix + strName);
    RemoveDirectoryW(strPath.c_str());
}

CHandle OpenShared(const std::wstring& strPath, DWORD nAccess, DWORD nDisposition)
{
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    CHandle hFile = AdoptHandle(CreateFileW(strPath.c_str(), nAccess, kShareAll, nullptr, nDisposition, 0, nullptr));
    Require(hFile != nullptr, "Cannot open", strPath);
    return hFile;
}

} // namespace

std::wstring UniqueName()
{
    GUID guid;
    CoCreateGuid(&guid);
    return L"qt-" + CKGUID::GUIDToString(guid, true);
}

CScratchDirectory::CScratchDirectory(const std::wstring& strParent)
    : m_strPath((strParent.empty() ? TempDirectory() : strParent) + UniqueName())
{
    Require(CreateDirectoryW(m_strPath.c_str(), nullptr), "Cannot create", m_strPath);
}

CScratchDirectory::~CScratchDirectory()
{
    DeleteTree(LR"(\\?\)" + m_strPath);
}

std::wstring CScratchDirectory::Write(const std::wstring& strName, const std::string& strBytes) const
{
    WriteFileBytes(*this / strName, strBytes);
    return *this / strName;
}

std::vector<std::wstring> CScratchDirectory::List() const
{
    return NamesIn(m_strPath);
}

bool PathExists(const std::wstring& strPath)
{
    return GetFileAttributesW(strPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void WriteFileBytes(const std::wstring& strPath, const std::string& strBytes)
{
    const CHandle hFile = OpenShared(strPath, GENERIC_WRITE, CREATE_ALWAYS);
    DWORD nWritten = 0;
    Require(WriteFile(hFile.get(), strBytes.data(), static_cast<DWORD>(strBytes.size()), &nWritten, nullptr),
            "Cannot write", strPath);
}

std::string ReadFileBytes(const std::wstring& strPath)
{
    const CHandle hFile = OpenShared(strPath, GENERIC_READ, OPEN_EXISTING);
    std::string strBytes(GetFileSize(hFile.get(), nullptr), '\0');
    DWORD nRead = 0;
    Require(ReadFile(hFile.get(), strBytes.data(), static_cast<DWORD>(strBytes.size()), &nRead, nullptr), "Cannot read",
            strPath);
    strBytes.resize(nRead);
    return strBytes;
}
