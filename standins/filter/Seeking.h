// IMediaSeeking for a stream that is played once from its start: it tells length and position, and does not seek.
#pragma once

#include "platform/DirectShow.h"

// Presents a stream's length and position as IMediaSeeking while refusing each call that would
// move, convert or change the rate. A derived class supplies Duration and Position, and the public
// queries are built on these two. Several queries simply forward to a sibling, so a change to
// GetDuration, GetTimeFormat or IsFormatSupported also changes the methods that rely on it.
class CSeeking : public IMediaSeeking {
public:
    STDMETHODIMP GetCapabilities(DWORD* pnCapabilities) override;
    STDMETHODIMP CheckCapabilities(DWORD* pnCapabilities) override;
    STDMETHODIMP IsFormatSupported(const GUID* pFormat) override;
    STDMETHODIMP QueryPreferredFormat(GUID* pFormat) override { return GetTimeFormat(pFormat); }
    STDMETHODIMP GetTimeFormat(GUID* pFormat) override;
    STDMETHODIMP IsUsingTimeFormat(const GUID* pFormat) override { return IsFormatSupported(pFormat); }
    STDMETHODIMP SetTimeFormat(const GUID* pFormat) override;
    STDMETHODIMP GetDuration(LONGLONG* pnDuration) override;
    // The stream plays to its end, so the stop is the duration, and it fails likewise when that is
    // unknown.
    STDMETHODIMP GetStopPosition(LONGLONG* pnStop) override { return GetDuration(pnStop); }
    STDMETHODIMP GetCurrentPosition(LONGLONG* pnCurrent) override;
    STDMETHODIMP GetRate(double* pfRate) override;

    STDMETHODIMP ConvertTimeFormat(LONGLONG*, const GUID*, LONGLONG, const GUID*) override { return E_NOTIMPL; }
    STDMETHODIMP SetPositions(LONGLONG*, DWORD, LONGLONG*, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetPositions(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetAvailable(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
    STDMETHODIMP SetRate(double) override { return E_NOTIMPL; }
    STDMETHODIMP GetPreroll(LONGLONG*) override { return E_NOTIMPL; }

protected:
    // 0 when unknown.
    virtual REFERENCE_TIME Duration() = 0;
    virtual REFERENCE_TIME Position() = 0;
};
