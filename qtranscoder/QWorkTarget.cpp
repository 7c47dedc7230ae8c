#include "qtranscoder/QWorkTarget.h"

#include "foundation/KFileUtilities.h"
#include "platform/ComError.h"
#include "platform/Registry.h"
#include "platform/SystemText.h"
#include "platform/WideString.h"

#include <shlwapi.h>

namespace {

constexpr int kMaxNameLength = 255;

// The full path with its directory's long name: the temporary directory often goes by a short one.
std::wstring Resolve(const std::wstring& strPath)
{
    std::wstring strFull = QuerySystemText(
        [&](wchar_t* pszOut, DWORD nRoom) { return GetFullPathNameW(strPath.c_str(), nRoom, pszOut, nullptr); });
    CKFileUtilities::RemoveUnicodePath(strFull);
    const std::wstring strDirectory = CKFileUtilities::GetPathFromFilename(strFull);
    const std::wstring strLong = QuerySystemText(
        [&](wchar_t* pszOut, DWORD nRoom) { return GetLongPathNameW(strDirectory.c_str(), pszOut, nRoom); });
    return strLong.empty() ? strFull : strLong + CKFileUtilities::GetFilenameFromPath(strFull);
}

// A path cannot be a name itself: it is too long and holds backslashes. The digest is the same at both widths.
std::wstring GetReservationName(std::wstring strPath)
{
    CharUpperW(strPath.data());

    GUID digest{};
    HashData(reinterpret_cast<BYTE*>(strPath.data()), static_cast<DWORD>(strPath.size() * sizeof(wchar_t)),
             reinterpret_cast<BYTE*>(&digest), sizeof digest);
    return L"Global\\QTranscoder.WorkTarget." + GuidToString(digest);
}

} // namespace

CQWorkTarget::CQWorkTarget(std::wstring strCandidate, const std::wstring& strOutFile)
    : m_strPath(std::move(strCandidate))
{
    const std::wstring strOutput = Resolve(strOutFile);
    CKFileUtilities::MakeFilenameUnique(m_strPath, kMaxNameLength, [&](const std::wstring& strPath) {
        return !EqualsNoCase(Resolve(strPath), strOutput) && Reserve(strPath);
    });
}

bool CQWorkTarget::Reserve(const std::wstring& strPath)
{
    const std::wstring strName = GetReservationName(strPath);
    CHandle hEvent(CreateEventW(nullptr, TRUE, FALSE, strName.c_str()));
    const DWORD nError = GetLastError();
    // Access is denied to the reservations of other users.
    if (hEvent ? nError == ERROR_ALREADY_EXISTS : nError == ERROR_ACCESS_DENIED)
        return false;
    if (!hEvent)
        ThrowComError(HRESULT_FROM_WIN32(nError));
    m_hReservation = std::move(hEvent);
    return true;
}
