// What the transcoder knows about media formats: file types, presets, the description of an input file and the
// settings of the vendors' encoders.
#pragma once

#include "QTranscoder.h"
#include "foundation/KFrame.h"
#include "platform/DirectShow.h"
#include "platform/Size.h"
#include "qtranscoder/QTranscodeFileTypes.h"

#include <string>

class CQTranscodeUtils {
public:
    CQTranscodeUtils() = delete;

    // The lookups ignore case. An extension carries its dot.
    static EQTranscodeInputFormat GetInputFormatFromExtension(const std::wstring& strExtension);
    static std::wstring GetMIMETypeFromExtension(const std::wstring& strExtension);
    static std::wstring GetExtensionFromMIMEType(const std::wstring& strMIMEType);
    static EQTranscodeInputFormat GetInputFormat(const CComPtr<IQTranscodeItemInt>& pItem);

    // False, with the values untouched, for a format that has no preset.
    static bool GetFormatParams(EQTranscodeOutFormat eFormat, ULONG& nWidth, ULONG& nHeight, double& fFramerate,
                                ULONG& nBitrate);

    // The source's shape fitted into the box; (0, 0) if any side is 0.
    static CSize GetResizedSize(CSize source, CSize box, bool bUpscale);

    // Describes a file by the first route that can measure it. Never empty; raises if the file does not exist.
    static CComPtr<IQItem> GetFileInfo(const std::wstring& strPath);

    // What the path and the directory entry tell. The measuring routes build on it, and give no item when they find
    // nothing to measure.
    static CComPtr<IQItem> GetFileInfoGeneric(const std::wstring& strPath);
    static CComPtr<IQItem> GetFileInfoUsingCKImage(const std::wstring& strPath);
    static CComPtr<IQItem> GetFileInfoUsingMediaDetector(const std::wstring& strPath);
    static CComPtr<IQItem> GetFileInfoUsingGraph(const std::wstring& strPath);

    // The codec, as the subtypes of the current vendor's source filter name it; empty after any failure.
    static std::wstring GetCodecString(const CComPtr<IFileSourceFilter>& pSource, bool bVideo);
    static std::wstring GetCodecString(const std::wstring& strPath, bool bVideo);

    // Encoder settings. An override of 0 stands for the item's own bit rate.
    static void SetDicasVideoEncodeParams(const CComPtr<IBaseFilter>& pEncoder,
                                          const CComPtr<IQTranscodeItemInt>& pItem);
    static void SetDicasAudioEncodeParams(const CComPtr<IBaseFilter>& pEncoder,
                                          const CComPtr<IQTranscodeItemInt>& pItem, ULONG nBitrateOverride);
    static int GetDicasAVCProfileLevel(int nProfile, ULONG nWidth, ULONG nHeight, double fFramerate, ULONG nBitrate);
    static int GetAACSampleRate(const CComPtr<IBaseFilter>& pEncoder);

    static void SetAricentVideoEncodeParams(const CComPtr<IBaseFilter>& pEncoder,
                                            const CComPtr<IQTranscodeItemInt>& pItem);
    static void SetAricentAudioEncodeParams(const CComPtr<IBaseFilter>& pEncoder,
                                            const CComPtr<IQTranscodeItemInt>& pItem, ULONG nBitrateOverride);
    static double getAspectRatio(const CComPtr<IBaseFilter>& pFilter, int& nWidth, int& nHeight);
    static void ReleaseMediaTypeFormat(AM_MEDIA_TYPE& type) noexcept { FreeMediaTypeFormat(type); }
    static const wchar_t* GetNotSupportedVideoPropertyText() { return L"Not supported video property."; }

private:
    // The current vendor's MP4 source filter with the file loaded; empty while no vendor is known.
    static CComPtr<IFileSourceFilter> LoadVendorMP4Source(const CKFrame& frame, const std::wstring& strPath);

    // The class is spread over several files, which error records name as one.
    static constexpr CKSource kSource{L".\\QTranscodeUtils", L"CQTranscodeUtils"};
};
