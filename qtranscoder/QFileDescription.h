// The description of an input file: the names in its item, and what the measuring routes write into it.
#pragma once

#include "qtranscoder/QMediaItem.h"

#include <string>

inline constexpr wchar_t kClassAudio[] = L"Audio";
inline constexpr wchar_t kClassVideo[] = L"Video";
inline constexpr wchar_t kClassImage[] = L"Image";

// Properties in METADATA_NS.
inline constexpr wchar_t kPropertyURI[] = L"URI";
inline constexpr wchar_t kPropertyItemType[] = L"ItemType";
inline constexpr wchar_t kPropertySize[] = L"Size";
inline constexpr wchar_t kPropertyDuration[] = L"Duration";
inline constexpr wchar_t kPropertyWidth[] = L"Width";
inline constexpr wchar_t kPropertyHeight[] = L"Height";
inline constexpr wchar_t kPropertyBitrate[] = L"Bitrate";
inline constexpr wchar_t kPropertyFramerate[] = L"Framerate";
inline constexpr wchar_t kPropertySamplingFrequency[] = L"SamplingFrequency";

// What a route learnt about the video or the audio of a file. Zero and empty stand for unknown.
struct SStreamMeasurements {
    bool bFound = false;
    int nStreams = 0;
    // The rest is about the first stream.
    double fSeconds = 0;
    long nBitrate = 0;
    std::wstring strCodec;
};

struct SFileMeasurements {
    SStreamMeasurements video;
    SStreamMeasurements audio;
    long nWidth = 0;
    long nHeight = 0;
    double fFramerate = 0;
    long nSamplingRate = 0;
};

// Completes a generic item: adds what is known, and makes class and MIME type agree with what the file really holds.
// Gives no item when neither video nor audio was found.
CComPtr<IQItem> CompleteDescription(const CQMediaItem& item, const SFileMeasurements& file);
