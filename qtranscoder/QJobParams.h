// A job's parameters, as the encoder settings of both vendors read them from its item.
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

inline SQVideoParams ReadVideoParams(const CComPtr<IQTranscodeItemInt>& pItem)
{
    ULONG nWidth = 0;
    ULONG nHeight = 0;
    double fFramerate = 0;
    ULONG nBitrate = 0;
    pItem.Check(pItem->GetVideoParams(&nWidth, &nHeight, &fFramerate, &nBitrate));
    const auto side = [](ULONG nSide) { return static_cast<int>(std::min<ULONG>(nSide, INT_MAX)); };
    return {{side(nWidth), side(nHeight)}, fFramerate, nBitrate};
}

// An override above 0 replaces the item's bit rate.
inline ULONG ReadAudioBitrate(const CComPtr<IQTranscodeItemInt>& pItem, ULONG nOverride = 0)
{
    ULONG nBitrate = 0;
    ULONG nStreams = 1;
    pItem.Check(pItem->GetAudioParams(&nBitrate, &nStreams));
    return nOverride > 0 ? nOverride : nBitrate;
}
