// The graph builders. An up-stream builder, one for each codec vendor, input kind and output kind, adds what reads and
// decodes the job's input file; the down-stream builder that it hands over to adds what encodes and writes the job's
// work target. A failure is a CKException, and leaves in the graph what was added before it.
#pragma once

#include "qtranscoder/QTranscodeGraphUtils.h"

struct IQTranscodeItemInt;

class CQTranscodeGraphs {
public:
    using CItemPtr = CComPtr<IQTranscodeItemInt>;

    CQTranscodeGraphs() = delete;

    static void DicasMP42MP4(const CGraphPtr& pGraph, const CItemPtr& pItem);
    static void DicasAVI2MP4(const CGraphPtr& pGraph, const CItemPtr& pItem);
    static void DicasMPEG2MP4(const CGraphPtr& pGraph, const CItemPtr& pItem);
    static void DicasASF2MP4(const CGraphPtr& pGraph, const CItemPtr& pItem);
    static void DicasUnknown2MP4(const CGraphPtr& pGraph, const CItemPtr& pItem);
    // Video that no encoder takes is a failure; audio that none takes is left out.
    static void DicasMP4DownStream(const CGraphPtr& pGraph, const CFilterPtr& pVideo, const CFilterPtr& pAudio,
                                   const CItemPtr& pItem);
    static void DicasMP4DownStream(const CGraphPtr& pGraph, const CFilterPtr& pVideo, const CFilterList& audioFilters,
                                   const CItemPtr& pItem);

    static void DicasMP32AAC(const CGraphPtr& pGraph, const CItemPtr& pItem);
    static void DicasWAV2AAC(const CGraphPtr& pGraph, const CItemPtr& pItem);
    static void DicasMP42AAC(const CGraphPtr& pGraph, const CItemPtr& pItem);
    static void DicasAMR2AAC(const CGraphPtr& pGraph, const CItemPtr& pItem);
    static void DicasASF2AAC(const CGraphPtr& pGraph, const CItemPtr& pItem);
    static void DicasUnknown2AAC(const CGraphPtr& pGraph, const CItemPtr& pItem);
    static void DicasAACDownStream(const CGraphPtr& pGraph, const CFilterPtr& pAudio, const CItemPtr& pItem);
    static void DicasAACDownStream(const CGraphPtr& pGraph, const CFilterList& audioFilters, const CItemPtr& pItem);

    static void AricentMP42MP4(const CGraphPtr& pGraph, const CItemPtr& pItem);
    static void AricentAVI2MP4(const CGraphPtr& pGraph, const CItemPtr& pItem);
    static void AricentMPEG2MP4(const CGraphPtr& pGraph, const CItemPtr& pItem);
    static void AricentASF2MP4(const CGraphPtr& pGraph, const CItemPtr& pItem);
    static void AricentUnknown2MP4(const CGraphPtr& pGraph, const CItemPtr& pItem);
    // Any stream that no encoder takes is left out, the video too, as long as one stream remains.
    static void AricentMP4DownStream(const CGraphPtr& pGraph, const CFilterPtr& pVideo, const CFilterPtr& pAudio,
                                     const CItemPtr& pItem);
    static void AricentMP4DownStream1(const CGraphPtr& pGraph, const CFilterPtr& pVideo,
                                      const CFilterList& audioFilters, const CItemPtr& pItem);

    static void AricentMP32AAC(const CGraphPtr& pGraph, const CItemPtr& pItem);
    static void AricentWAV2AAC(const CGraphPtr& pGraph, const CItemPtr& pItem);
    static void AricentMP42AAC(const CGraphPtr& pGraph, const CItemPtr& pItem);
    static void AricentAMR2AAC(const CGraphPtr& pGraph, const CItemPtr& pItem);
    static void AricentASF2AAC(const CGraphPtr& pGraph, const CItemPtr& pItem);
    static void AricentUnknown2AAC(const CGraphPtr& pGraph, const CItemPtr& pItem);
    static void AricentAACDownStream(const CGraphPtr& pGraph, const CFilterPtr& pAudio, const CItemPtr& pItem);
    static void AricentAACDownStream1(const CGraphPtr& pGraph, const CFilterList& audioFilters, const CItemPtr& pItem);

    static const wchar_t* GetNotSupportedGraphText() { return L"Not supported graph."; }
    static const wchar_t* GetAricentCodecsNotInstalledText() { return L"Aricent codecs not installed."; }
};
