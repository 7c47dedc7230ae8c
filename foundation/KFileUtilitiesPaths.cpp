// CKFileUtilities: paths as text, and their short and long forms.
#include "foundation/KFileUtilitiesSource.h"
#include "platform/SystemText.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

constexpr const CKSource& kSource = kFileUtilitiesSource;

constexpr std::wstring_view kNetworkStart = LR"(\\)";
constexpr std::wstring_view kLongPrefix = LR"(\\?\)";
constexpr std::wstring_view kLongNetworkPrefix = LR"(\\?\UNC\)";

// The system takes a path with the long-path prefix as it stands, so it is given one as the system would read it
// without: runs of separators count as one, "." names the directory itself and ".." its parent, never above the
// drive or the share, of which the first nFixed names consist.
std::wstring Normalised(std::wstring_view strPath, size_t nFixed)
{
    std::vector<std::wstring_view> names;
    for (size_t nStart = 0; nStart <= strPath.size();) {
        const size_t nEnd = std::min(strPath.find(L'\\', nStart), strPath.size());
        const std::wstring_view strName = strPath.substr(nStart, nEnd - nStart);
        if (strName == L"..") {
            if (names.size() > nFixed)
                names.pop_back();
        } else if (!strName.empty() && strName != L".") {
            names.push_back(strName);
        }
        nStart = nEnd + 1;
    }
    std::wstring strResult;
    for (const std::wstring_view strName : names)
        (strResult += strName) += L'\\';
    if (!strResult.empty() && !strPath.ends_with(L'\\'))
        strResult.pop_back();
    return strResult;
}

} // namespace

int CKFileUtilities::FindLastPathSeparator(const std::wstring& strPath)
{
    const size_t nPosition = strPath.find_last_of(kPathSeparators);
    return nPosition == std::wstring::npos ? -1 : static_cast<int>(nPosition);
}

std::wstring CKFileUtilities::GetFilenameFromPath(const std::wstring& strPath)
{
    return kSource.Guard(L"GetFilenameFromPath", [&] { return strPath.substr(FindLastPathSeparator(strPath) + 1); });
}

std::wstring CKFileUtilities::GetPathFromFilename(const std::wstring& strPath)
{
    return kSource.Guard(L"GetPathFromFilename", [&] { return strPath.substr(0, FindLastPathSeparator(strPath) + 1); });
}

void CKFileUtilities::EnsurePathSeparatorAtEnd(std::wstring& strPath, const std::wstring& strSeparator)
{
    kSource.Guard(L"EnsurePathSeparatorAtEnd", [&] {
        if (!strPath.empty() && !IsPathSeparator(strPath.back()))
            strPath += strSeparator;
    });
}

std::wstring CKFileUtilities::ConcatPathname(const std::wstring& strFirst, const std::wstring& strSecond)
{
    return kSource.Guard(L"ConcatPathname", [&](const CKFrame& frame) {
        if (strSecond.empty())
            return strFirst;
        if (strFirst.empty()) {
            throw frame.InvalidParameter()
                .With(L"CKFileUtilities::ConcatPathname() str1", strFirst)
                .With(L"CKFileUtilities::ConcatPathname() str2", strSecond);
        }
        std::wstring strJoined = strFirst;
        EnsurePathSeparatorAtEnd(strJoined);
        return strJoined + strSecond.substr(IsPathSeparator(strSecond.front()) ? 1 : 0);
    });
}

std::wstring CKFileUtilities::SetPathSeparator(const std::wstring& strPath, wchar_t chSeparator)
{
    return kSource.Guard(L"SetPathSeparator", [&] {
        std::wstring strChanged = strPath;
        std::replace_if(strChanged.begin(), strChanged.end(), IsPathSeparator, chSeparator);
        return strChanged;
    });
}

bool CKFileUtilities::IsRelativePath(const std::wstring& strPath)
{
    const bool bHasDrive = strPath.size() >= 2 && strPath[1] == L':';
    return !bHasDrive && !strPath.starts_with(kNetworkStart);
}

std::wstring CKFileUtilities::GetFilenameWithoutExtension(const std::wstring& strPath)
{
    return kSource.Guard(L"GetFilenameWithoutExtension", [&] {
        const std::wstring strName = GetFilenameFromPath(strPath);
        return strName.substr(0, strName.rfind(L'.'));
    });
}

std::wstring CKFileUtilities::GetFileExtension(const std::wstring& strPath)
{
    return kSource.Guard(L"GetFileExtension", [&] {
        const std::wstring strName = GetFilenameFromPath(strPath);
        const size_t nDot = strName.rfind(L'.');
        return nDot == std::wstring::npos || nDot == 0 ? std::wstring() : strName.substr(nDot);
    });
}

std::wstring CKFileUtilities::GetUnicodePath(const std::wstring& strPath)
{
    return kSource.Guard(L"GetUnicodePath", [&] {
        std::wstring strLong = SetPathSeparator(strPath, L'\\');
        if (IsRelativePath(strLong) || strLong.starts_with(kLongPrefix))
            return strLong;
        if (strLong.starts_with(kNetworkStart))
            return std::wstring(kLongNetworkPrefix)
                   + Normalised(std::wstring_view(strLong).substr(kNetworkStart.size()), 2);
        // With the prefix, a drive alone names its volume as a device, not the root of its file system.
        std::wstring strNormal = Normalised(strLong, 1);
        if (strNormal.size() == 2 && strNormal[1] == L':')
            strNormal += L'\\';
        return std::wstring(kLongPrefix) + strNormal;
    });
}

// The prefix can stand nowhere but at the start of a valid path, so every occurrence of it goes.
void CKFileUtilities::RemoveUnicodePath(std::wstring& strPath)
{
    kSource.Guard(L"RemoveUnicodePath", [&] {
        const bool bNetwork = strPath.starts_with(kLongNetworkPrefix);
        if (!bNetwork && !strPath.starts_with(kLongPrefix))
            return;
        const std::wstring_view strPrefix = bNetwork ? kLongNetworkPrefix : kLongPrefix;
        const std::wstring_view strReplacement = bNetwork ? kNetworkStart : std::wstring_view();
        for (size_t nAt = 0; (nAt = strPath.find(strPrefix, nAt)) != std::wstring::npos; nAt += strReplacement.size())
            strPath.replace(nAt, strPrefix.size(), strReplacement);
    });
}

// A text that the system cannot expand stays as it is.
std::wstring CKFileUtilities::ExpandPath(const std::wstring& strText)
{
    const std::wstring strExpanded = QuerySystemText(
        [&](wchar_t* pszOut, DWORD nRoom) { return ExpandEnvironmentStringsW(strText.c_str(), pszOut, nRoom); });
    return strExpanded.empty() ? strText : strExpanded;
}

std::wstring CKFileUtilities::GetShortFilePath(const std::wstring& strPath, bool& bConverted)
{
    return kSource.Guard(L"GetShortFilePath", [&] {
        const std::wstring strSent = GetUnicodePath(strPath);
        std::wstring strShort = QuerySystemText(
            [&](wchar_t* pszOut, DWORD nRoom) { return GetShortPathNameW(strSent.c_str(), pszOut, nRoom); });
        bConverted = !strShort.empty();
        if (!bConverted)
            strShort = strPath;
        RemoveUnicodePath(strShort);
        return strShort;
    });
}

std::wstring CKFileUtilities::GetShortFilePath(const std::wstring& strPath)
{
    return kSource.Guard(L"GetShortFilePath", [&] {
        bool bConverted = false;
        return GetShortFilePath(strPath, bConverted);
    });
}

std::wstring CKFileUtilities::GetLongFilePath(const std::wstring& strPath)
{
    return kSource.Guard(L"GetLongFilePath", [&](const CKFrame& frame) {
        const std::wstring strSent = strPath.starts_with(kNetworkStart) ? strPath : GetUnicodePath(strPath);
        std::wstring strLong = QuerySystemText(
            [&](wchar_t* pszOut, DWORD nRoom) { return GetLongPathNameW(strSent.c_str(), pszOut, nRoom); });
        if (strLong.empty()) {
            const DWORD nError = GetLastError();
            throw frame.Win32Error(nError).With(L"File", strPath).With(L"FileSentToWin32", strSent);
        }
        RemoveUnicodePath(strLong);
        return strLong;
    });
}
