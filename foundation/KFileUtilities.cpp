// CKFileUtilities: questions to the file system, and changes to it.
#include "foundation/KFileUtilities.h"

#include "foundation/KFileUtilitiesSource.h"
#include "foundation/KGUID.h"
#include "foundation/KString.h"
#include "platform/Handle.h"
#include "platform/SystemText.h"
#include "platform/WideString.h"

#include <algorithm>
#include <io.h>
#include <optional>
#include <sys/stat.h>

namespace {

constexpr const CKSource& kSource = kFileUtilitiesSource;
constexpr const wchar_t* kCreateDirectoryFailed = L"Failed to create directory.";

DWORD ErrorOf(BOOL bSucceeded)
{
    return bSucceeded ? ERROR_SUCCESS : GetLastError();
}

// The attributes of the first entry that the system's search finds.
std::optional<DWORD> Search(const std::wstring& strPattern)
{
    WIN32_FIND_DATAW entry;
    HANDLE hSearch = FindFirstFileW(strPattern.c_str(), &entry);
    if (hSearch == INVALID_HANDLE_VALUE)
        return std::nullopt;
    FindClose(hSearch);
    return entry.dwFileAttributes;
}

// Unlike a search, this also answers for the root of a drive or share and for a path that ends in a separator.
// What does not exist has no attributes.
DWORD AttributesOf(const std::wstring& strPath)
{
    const DWORD nAttributes = GetFileAttributesW(strPath.c_str());
    return nAttributes == INVALID_FILE_ATTRIBUTES ? 0 : nAttributes;
}

// Every level from the top down, but for a drive or a server, which cannot be made.
std::vector<std::wstring> LevelsOf(const std::wstring& strPath)
{
    const size_t nLeading = std::min<size_t>(strPath.find_first_not_of(kPathSeparators), 2);
    std::vector<std::wstring> levels;
    for (const std::wstring& strName : CKStringHelper::TokenizeString(strPath, kPathSeparators))
        levels.push_back((levels.empty() ? std::wstring(nLeading, L'\\') : levels.back() + L'\\') + strName);
    if (!levels.empty() && (nLeading == 2 || levels.front().ends_with(L':')))
        levels.erase(levels.begin());
    return levels;
}

// The base is cut, and marked with a tilde, as far as is needed and possible.
std::wstring FitName(const std::wstring& strBase, const std::wstring& strTail, size_t nMaxLength)
{
    if (strBase.size() + strTail.size() <= nMaxLength)
        return strBase + strTail;
    return strBase.substr(0, nMaxLength - std::min(nMaxLength, strTail.size() + 1)) + L"~" + strTail;
}

// Renames within one volume, in one step. A read-only file is replaced too, and stays read-only if that fails.
DWORD Rename(const std::wstring& strFrom, const std::wstring& strTo, bool bReplace)
{
    const DWORD nAttributes = AttributesOf(strTo);
    const bool bUnprotect = bReplace && (nAttributes & FILE_ATTRIBUTE_READONLY);
    if (bUnprotect)
        SetFileAttributesW(strTo.c_str(), FILE_ATTRIBUTE_NORMAL);
    const DWORD nError = ErrorOf(MoveFileExW(strFrom.c_str(), strTo.c_str(), bReplace ? MOVEFILE_REPLACE_EXISTING : 0));
    if (bUnprotect && nError != ERROR_SUCCESS)
        SetFileAttributesW(strTo.c_str(), nAttributes);
    return nError;
}

// The system's own move between volumes copies straight over the destination, and leaves it ruined when the copy
// fails. So the copy is made beside the destination and takes its place only when it is whole.
DWORD MoveBetweenVolumes(const CKFrame& frame, const std::wstring& strFrom, const std::wstring& strTo, bool bReplace)
{
    GUID unique;
    frame.Check(CoCreateGuid(&unique));
    const std::wstring strCopy =
        CKFileUtilities::GetPathFromFilename(strTo) + CKGUID::GUIDToString(unique, true) + L".tmp";

    DWORD nError = ErrorOf(CopyFileW(strFrom.c_str(), strCopy.c_str(), TRUE));
    if (nError == ERROR_SUCCESS)
        nError = Rename(strCopy, strTo, bReplace);
    // As with the system's move, a source that cannot be deleted does not undo the success.
    frame.Try([&] { CKFileUtilities::DeleteFileW(nError == ERROR_SUCCESS ? strFrom : strCopy, true); });
    return nError;
}

} // namespace

std::wstring CKFileUtilities::GetTempDirectory()
{
    return kSource.Guard(L"GetTempDirectory", [](const CKFrame& frame) {
        std::wstring strPath =
            QuerySystemText([](wchar_t* pszOut, DWORD nRoom) { return GetTempPathW(nRoom, pszOut); });
        frame.CheckWin32(!strPath.empty());
        strPath = ExpandPath(strPath);
        EnsurePathSeparatorAtEnd(strPath);
        return GetLongFilePath(strPath);
    });
}

bool CKFileUtilities::FileExists(const std::wstring& strPath)
{
    return kSource.Guard(L"FileExists", [&] {
        return Search(GetUnicodePath(strPath)).has_value() || Search(GetShortFilePath(strPath)).has_value();
    });
}

void CKFileUtilities::CheckFileExists(const std::wstring& strPath)
{
    kSource.Guard(L"CheckFileExists", [&](const CKFrame& frame) {
        if (!FileExists(strPath))
            throw frame.Win32Error(ERROR_FILE_NOT_FOUND).With(L"File", strPath);
    });
}

bool CKFileUtilities::IsDirectory(const std::wstring& strPath)
{
    return kSource.Guard(L"IsDirectory", [&] {
        const bool bTrailingSeparator = !strPath.empty() && IsPathSeparator(strPath.back());
        if (bTrailingSeparator && strPath.size() == 3 && strPath[1] == L':')
            return true;
        const std::wstring strEntry = strPath.substr(0, strPath.size() - (bTrailingSeparator ? 1 : 0));
        return (Search(GetUnicodePath(strEntry)).value_or(0) & FILE_ATTRIBUTE_DIRECTORY) != 0;
    });
}

uint64_t CKFileUtilities::GetFileSize(const std::wstring& strPath)
{
    return kSource.Guard(L"GetFileSize", [&]() -> uint64_t {
        const CHandle hFile =
            AdoptHandle(CreateFileW(GetUnicodePath(strPath).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
        LARGE_INTEGER size;
        return hFile && GetFileSizeEx(hFile.get(), &size) ? size.QuadPart : 0;
    });
}

void CKFileUtilities::MakeFilenameUnique(std::wstring& strPath, int nMaxLength,
                                         const std::function<bool(const std::wstring&)>& claim)
{
    kSource.Guard(L"MakeFilenameUnique", [&] {
        const std::wstring strDirectory = GetPathFromFilename(strPath);
        const std::wstring strBase = GetFilenameWithoutExtension(strPath);
        const std::wstring strExtension = GetFileExtension(strPath);
        const size_t nLimit = std::max(nMaxLength, 0);

        if (strBase.size() + strExtension.size() > nLimit)
            strPath = ConcatPathname(strDirectory, FitName(strBase, strExtension, nLimit));
        for (int n = 1; (claim && !claim(strPath)) || FileExists(strPath); ++n)
            strPath = ConcatPathname(strDirectory, FitName(strBase, Format(L"[%d]", n) + strExtension, nLimit));
    });
}

void CKFileUtilities::BuildDirectory(const std::wstring& strPath)
{
    kSource.Guard(L"BuildDirectory", [&](const CKFrame& frame) {
        frame.Require(!strPath.empty());
        if (AttributesOf(GetUnicodePath(strPath)) & FILE_ATTRIBUTE_DIRECTORY)
            return;
        if (FileExists(strPath) && !IsDirectory(strPath))
            throw frame.Error(kCreateDirectoryFailed, EKError_CreateDirectory).With(L"Directory", strPath);

        std::wstring strPlain = strPath;
        RemoveUnicodePath(strPlain);
        const auto createLevels = [&] {
            // The error does not tell whether a level is there: a file gives "already exists" too, a share does not.
            for (const std::wstring& strLevel : LevelsOf(strPlain)) {
                const DWORD nError = ErrorOf(CreateDirectoryW(strLevel.c_str(), nullptr));
                if (nError != ERROR_SUCCESS && !(AttributesOf(strLevel) & FILE_ATTRIBUTE_DIRECTORY))
                    throw frame.Win32Error(nError);
            }
        };
        frame.Annotated(createLevels, [&](CKException& exception) {
            frame.AddTrace(exception, kCreateDirectoryFailed, EKError_CreateDirectory);
            exception.AddParameter(L"Directory", strPlain);
        });
    });
}

void CKFileUtilities::SetFileReadonly(const std::wstring& strPath, bool bReadOnly)
{
    const std::wstring strSystemPath = GetUnicodePath(strPath);
    if (_wchmod(strSystemPath.c_str(), bReadOnly ? _S_IREAD : _S_IREAD | _S_IWRITE) != 0)
        throw kSource.Frame(L"SetFileReadonly").ErrnoError();
}

void CKFileUtilities::DeleteFileW(const std::wstring& strPath, bool bForce)
{
    kSource.Guard(L"DeleteFileW", [&](const CKFrame& frame) {
        if (bForce)
            SetFileReadonly(strPath, false);
        if (const DWORD nError = ErrorOf(::DeleteFileW(GetUnicodePath(strPath).c_str())); nError != ERROR_SUCCESS)
            throw frame.Win32Failure(nError, L"Failed to delete file.", EKError_DeleteFile).With(L"File", strPath);
    });
}

void CKFileUtilities::MoveFileW(const std::wstring& strSource, const std::wstring& strDestination, bool bFailIfExists)
{
    kSource.Guard(L"MoveFileW", [&](const CKFrame& frame) {
        const std::wstring strFrom = GetUnicodePath(strSource);
        const std::wstring strTo = GetUnicodePath(strDestination);
        DWORD nError = Rename(strFrom, strTo, !bFailIfExists);
        if (nError == ERROR_NOT_SAME_DEVICE)
            nError = MoveBetweenVolumes(frame, strFrom, strTo, !bFailIfExists);
        if (nError != ERROR_SUCCESS) {
            throw frame.Win32Failure(nError, L"Failed to move file.", EKError_MoveFile)
                .With(L"SrcFile", strSource)
                .With(L"DstFile", strDestination);
        }
    });
}
