#include "qtranscoder/QWorkTarget.h"

#include "foundation/KFileUtilities.h"
#include "platform/ComError.h"
#include "platform/Registry.h"

#include <shlwapi.h>

namespace {

constexpr int kMaxNameLength = 255;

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

CQWorkTarget::CQWorkTarget(std::wstring strCandidate) : m_strPath(std::move(strCandidate))
{
    CKFileUtilities::MakeFilenameUnique(m_strPath, kMaxNameLength,
                                        [this](const std::wstring& strPath) { return Reserve(strPath); });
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
