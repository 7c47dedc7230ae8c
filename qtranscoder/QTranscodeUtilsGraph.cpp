// Describing a file through a playback graph, which is built to be measured and never runs.
#include "qtranscoder/QTranscodeUtils.h"

#include "foundation/KCOMUtilities.h"
#include "qtranscoder/QFileDescription.h"
#include "qtranscoder/QTranscodeGraphUtils.h"
#include "qtranscoder/external/CodecNameSource.h"

#include <algorithm>

namespace {

// Builds a filter graph around the file's source and measures it in two passes, first with a video
// renderer and then with an audio renderer. Both passes write into one SFileMeasurements, from
// which the item is completed at the end. The video pass has to come first, because the audio pass
// looks at whether video was found and copes with the filters that connecting it left behind.
constexpr double kSecondsPerMediaTime = 1e-7;

// In the current time format; 0 if the graph cannot tell.
double GetDuration(const CComPtr<IMediaSeeking>& pSeeking)
{
    // Keeps its 0 if there is no seeking interface or the query fails.
    LONGLONG nDuration = 0;
    if (pSeeking)
        pSeeking->GetDuration(&nDuration);
    return static_cast<double>(nDuration);
}

// In seconds, whatever time format an earlier measurement left: the frame-count fallback leaves frames.
double GetSeconds(const CComPtr<IMediaSeeking>& pSeeking)
{
    if (pSeeking)
        pSeeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME);
    return GetDuration(pSeeking) * kSecondsPerMediaTime;
}

// Divides the length in frames by the length in seconds: 750 frames in 30 seconds give 25. The
// seeking interface is left counting frames, so GetSeconds sets its format anew each time.
double GetFramerateFromFrameCount(const CComPtr<IMediaSeeking>& pSeeking, double fSeconds)
{
    // An unsupported format is answered with S_FALSE, which SUCCEEDED would let through, hence the
    // comparison with S_OK.
    if (pSeeking->IsFormatSupported(&TIME_FORMAT_FRAME) != S_OK || FAILED(pSeeking->SetTimeFormat(&TIME_FORMAT_FRAME)))
        return 0;
    const double fFrames = GetDuration(pSeeking);
    return fSeconds != 0 ? fFrames / fSeconds : 0;
}

// The two passes over a graph that holds the file's source. What a pass has found stays when it fails later on.
class CGraphInspection {
public:
    CGraphInspection(CGraphPtr pGraph, CFilterPtr pSource) : m_pGraph(std::move(pGraph)), m_pSource(std::move(pSource))
    {
    }

    const SFileMeasurements& GetMeasurements() const { return m_File; }

    void VideoPass(const CKFrame& frame)
    {
        const CFilterPtr pRenderer = AddRenderer(CLSID_VideoRendererDefault, L"VideoRenderer");
        const CPinPtr pInput = CQTranscodeGraphUtils::FindPin1(pRenderer, PINDIR_INPUT, false);
        m_File.video.bFound = ConnectAny(GetFreeOutputs(), pInput);
        // The measuring needs the connected renderer and so has to be done before it is removed
        // below.
        if (m_File.video.bFound)
            MeasureVideo();
        // Runs even without video, because the audio codec's name is read here too. A failure is
        // confined so that the renderer is still removed.
        frame.Try([&] { ReadCodecNames(); });
        // Only the renderer leaves the graph. Filters that Connect put between it and the source
        // stay and may occupy the source's pins.
        m_pGraph->RemoveFilter(pRenderer);
    }

    void AudioPass()
    {
        const CFilterPtr pRenderer = AddRenderer(CLSID_DSoundRender, L"AudioRenderer");
        const CPinPtr pInput = CQTranscodeGraphUtils::FindPin1(pRenderer, PINDIR_INPUT, false);
        CPinList outputs = GetFreeOutputs();
        // The video pass may have put a splitter behind the source's only pin.
        if (m_File.video.bFound && outputs.empty())
            outputs = CQTranscodeGraphUtils::FindPins2(m_pSource, MEDIATYPE_Audio, true, false);
        m_File.audio.bFound = ConnectAny(outputs, pInput);
        if (!m_File.audio.bFound)
            return;
        m_File.audio.nStreams = CountStreams(MEDIATYPE_Audio);
        m_File.audio.fSeconds = GetSeconds(m_pGraph.As<IMediaSeeking>());
    }

private:
    CFilterPtr AddRenderer(REFCLSID clsid, const wchar_t* pszName) const
    {
        auto pRenderer = CKCOMUtils::CreateObject(clsid, nullptr, CLSCTX_INPROC_SERVER).As<IBaseFilter>();
        m_pGraph->AddFilter(pRenderer, pszName);
        return pRenderer;
    }

    CPinList GetFreeOutputs() const { return CQTranscodeGraphUtils::FindPins1(m_pSource, PINDIR_OUTPUT, false); }

    // Connects the first output that can reach the input.
    bool ConnectAny(const CPinList& outputs, const CPinPtr& pInput) const
    {
        // The search stops at the first success, so at most one output is connected to the
        // renderer. An empty list gives false.
        return std::ranges::any_of(
            outputs, [&](const CPinPtr& pOutput) { return SUCCEEDED(m_pGraph->Connect(pOutput, pInput)); });
    }

    int CountStreams(REFGUID majorType) const
    {
        return static_cast<int>(CQTranscodeGraphUtils::FindPins2(m_pSource, majorType, true, true).size());
    }

    void MeasureVideo()
    {
        m_File.video.nStreams = CountStreams(MEDIATYPE_Video);
        const auto pVideo = m_pGraph.As<IBasicVideo>();
        const auto pSeeking = m_pGraph.As<IMediaSeeking>();
        // Has to be read before the frame count is tried, which divides by it.
        m_File.video.fSeconds = GetSeconds(pSeeking);
        if (pVideo) {
            // The results of these queries are not looked at. A value that cannot be read stays as
            // it was, and the others are still fetched.
            pVideo->get_BitRate(&m_File.video.nBitrate);
            pVideo->get_VideoWidth(&m_File.nWidth);
            pVideo->get_VideoHeight(&m_File.nHeight);
            REFTIME fSecondsPerFrame = 0;
            pVideo->get_AvgTimePerFrame(&fSecondsPerFrame);
            // The renderer states the time per frame, so 0.04 seconds become 25 frames per second.
            // A time of 0 means unknown and leads to the fallback below.
            m_File.fFramerate = fSecondsPerFrame != 0 ? 1 / fSecondsPerFrame : 0;
        }
        if (m_File.fFramerate == 0 && pSeeking)
            m_File.fFramerate = GetFramerateFromFrameCount(pSeeking, m_File.video.fSeconds);
    }

    void ReadCodecNames()
    {
        // Only a source that has this interface is asked for codec names; with others both names
        // stay empty.
        if (!m_pSource.As<ICodecNameSource>())
            return;
        const auto pFileSource = m_pSource.As<IFileSourceFilter>();
        m_File.video.strCodec = CQTranscodeUtils::GetCodecString(pFileSource, true);
        m_File.audio.strCodec = CQTranscodeUtils::GetCodecString(pFileSource, false);
    }

    CGraphPtr m_pGraph;
    CFilterPtr m_pSource;
    SFileMeasurements m_File;
};

} // namespace

CComPtr<IQItem> CQTranscodeUtils::GetFileInfoUsingGraph(const std::wstring& strPath)
{
    return kSource.Traced(L"GetFileInfoUsingGraph", [&](const CKFrame& frame) -> CComPtr<IQItem> {
        const CQMediaItem item(GetFileInfoGeneric(strPath));
        const auto pGraph =
            CKCOMUtils::CreateObject(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER).As<IGraphBuilder>();
        CFilterPtr pSource;
        // A null result is no failure. It lets GetFileInfo go on to the generic description.
        if (FAILED(pGraph->AddSourceFilter(strPath.c_str(), L"FileSource", pSource.Put())) || !pSource)
            return nullptr;

        CGraphInspection inspection(pGraph, pSource);
        // Each pass is confined on its own, so a failed video pass does not cost the audio its
        // measurements.
        frame.TryLogged([&] { inspection.VideoPass(frame); });
        frame.TryLogged([&] { inspection.AudioPass(); });
        return CompleteDescription(item, inspection.GetMeasurements());
    });
}
