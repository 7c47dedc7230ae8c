/*
 * Answers a graph's questions about length, position and time format, with media time as the one
 * format. Duration and Position come from the derived class at each call, and nothing is stored
 * here.
 */
#include "standins/filter/Seeking.h"

namespace {

constexpr DWORD kCapabilities = AM_SEEKING_CanGetDuration | AM_SEEKING_CanGetCurrentPos | AM_SEEKING_CanGetStopPos;

} // namespace

STDMETHODIMP CSeeking::GetCapabilities(DWORD* pnCapabilities)
{
    return ComCall([&] { Deref(pnCapabilities) = kCapabilities; });
}

STDMETHODIMP CSeeking::CheckCapabilities(DWORD* pnCapabilities)
{
    return ComCall([&] {
        const DWORD nWanted = Deref(pnCapabilities);
        *pnCapabilities &= kCapabilities;
        // Asking for duration and absolute seeking leaves only duration, hence S_FALSE; absolute
        // seeking alone leaves 0, hence E_FAIL. Asking for nothing gives S_OK.
        if (*pnCapabilities == nWanted)
            return S_OK;
        return *pnCapabilities != 0 ? S_FALSE : E_FAIL;
    });
}

STDMETHODIMP CSeeking::IsFormatSupported(const GUID* pFormat)
{
    return ComCall([&] { return Deref(pFormat) == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE; });
}

STDMETHODIMP CSeeking::GetTimeFormat(GUID* pFormat)
{
    return ComCall([&] { Deref(pFormat) = TIME_FORMAT_MEDIA_TIME; });
}

STDMETHODIMP CSeeking::SetTimeFormat(const GUID* pFormat)
{
    return IsFormatSupported(pFormat) == S_OK ? S_OK : E_INVALIDARG;
}

STDMETHODIMP CSeeking::GetDuration(LONGLONG* pnDuration)
{
    // The value is stored in either case; an unknown length leaves 0 there and fails.
    return ComCall([&] { return (Deref(pnDuration) = Duration()) > 0 ? S_OK : E_NOTIMPL; });
}

STDMETHODIMP CSeeking::GetCurrentPosition(LONGLONG* pnCurrent)
{
    return ComCall([&] { Deref(pnCurrent) = Position(); });
}

STDMETHODIMP CSeeking::GetRate(double* pfRate)
{
    return ComCall([&] { Deref(pfRate) = 1.0; });
}
