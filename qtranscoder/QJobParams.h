// A job's parameters, as the encoder settings and the image job read them from its item.
#pragma once

#include "QTranscoder.h"
#include "platform/ComPtr.h"
#include "platform/Size.h"

#include <algorithm>
#include <climits>

// A value of 0 leaves the choice to the encoder.
struct SQVideoParams {
    CSize size;
    double fFramerate;
    ULONG nBitrate;

    bool HasSize() const { return size.cx > 0 && size.cy > 0; }
};

// A side too long for an int is as good as unlimited.
inline CSize ToSize(ULONG nWidth, ULONG nHeight)
{
    const auto side = [](ULONG nSide) { return static_cast<int>(std::min<ULONG>(nSide, INT_MAX)); };
    return {side(nWidth), side(nHeight)};
}

inline SQVideoParams ReadVideoParams(const CComPtr<IQTranscodeItemInt>& pItem)
{
    ULONG nWidth = 0;
    ULONG nHeight = 0;
    double fFramerate = 0;
    ULONG nBitrate = 0;
    pItem.Check(pItem->GetVideoParams(&nWidth, &nHeight, &fFramerate, &nBitrate));
    return {ToSize(nWidth, nHeight), fFramerate, nBitrate};
}

inline CSize ReadImageBox(const CComPtr<IQTranscodeItemInt>& pItem)
{
    ULONG nWidth = 0;
    ULONG nHeight = 0;
    pItem.Check(pItem->GetImageParams(&nWidth, &nHeight));
    return ToSize(nWidth, nHeight);
}

// An override above 0 replaces the item's bit rate.
inline ULONG ReadAudioBitrate(const CComPtr<IQTranscodeItemInt>& pItem, ULONG nOverride = 0)
{
    ULONG nBitrate = 0;
    ULONG nStreams = 1;
    pItem.Check(pItem->GetAudioParams(&nBitrate, &nStreams));
    return nOverride > 0 ? nOverride : nBitrate;
}
