// The builders for the dicas filters. They write no entry trace.
#include "qtranscoder/QTranscodeGraphs.h"

#include "foundation/KVersionHelper.h"
#include "qtranscoder/QTranscodeGraphSteps.h"
#include "qtranscoder/QTranscodeUtils.h"
#include "qtranscoder/external/Dicas.h"
#include "qtranscoder/external/WindowsFilters.h"

#include <array>

namespace {

using Utils = CQTranscodeGraphUtils;

// Both the video and the audio encoders are joined to the multiplexer by this output pin.
constexpr auto kEncoderPin = L"Out";
constexpr auto kMultiplexerPin = L"Output";
// Passed as the bit rate in audio jobs, where video jobs pass the default rate.
constexpr ULONG kItemBitrate = 0;

// Lists the decoder steps in order, the general audio decoder before the AMR one. Both callers
// pass the array as a temporary, which lives until the call that takes it has returned.
std::array<CQGraphSteps::CDecoderStep, 2> AudioDecoders(const CQGraphSteps& steps)
{
    return {steps.Decoder(CLSID_DicasAudioDecoder), steps.Decoder(CLSID_DicasAMRDecoder)};
}

// The first pin whose encoder connects and takes its settings wins; failing that, the last whose encoder connected.
CFilterPtr AddVideoEncoder(const CQGraphSteps& steps, const CFilterPtr& pVideo)
{
    // If no pin offers video, all the output pins found are tried instead, and the connection
    // decides.
    CPinList pins = Utils::FindPins2(pVideo, MEDIATYPE_Video, false, false);
    if (pins.empty())
        pins = Utils::FindPins1(pVideo, PINDIR_OUTPUT, false);

    // Declared outside the loop so that a later failure does not lose an earlier success. Say the
    // first of two pins connects but its encoder refuses the settings, and the second does not
    // connect: ConnectFilter throws before the assignment, so the encoder of the first pin is
    // still held and is returned.
    CFilterPtr pEncoder;
    for (const CPinPtr& pPin : pins) {
        const auto encode = [&] {
            const CLSID& clsid = steps.IsAVC() ? CLSID_DicasH264Encoder : CLSID_DicasMPEG4VideoEncoder;
            pEncoder = Utils::ConnectFilter(steps.Graph(), pPin, clsid);
            CQTranscodeUtils::SetDicasVideoEncodeParams(pEncoder, steps.Item());
        };
        // Leaves the loop at the first complete success. A failure moves on to the next pin and
        // takes nothing out of the graph here.
        if (steps.Frame().Try(encode))
            break;
    }
    // Unlike in the Aricent builders, video that no encoder takes ends the job, even if its audio
    // could be encoded. A caller that wants an audio-only result has to pass a null video filter.
    if (!pEncoder)
        throw steps.NotSupported();
    return pEncoder;
}

// The returned functions keep the multiplexer by value but steps by reference, so they must be
// used while the Build body that made them is running.
CQGraphSteps::SAudioEncoding AudioEncoding(const CQGraphSteps& steps, const CFilterPtr& pMultiplexer, EJobKind eJob)
{
    const bool bVideoJob = eJob == EJobKind::Video;
    const ULONG nBitrate = bVideoJob ? CQGraphSteps::kDefaultAudioBitrate : kItemBitrate;
    const auto encode = [&steps, pMultiplexer, nBitrate](const CPinPtr& pPin) {
        const CFilterPtr pEncoder = Utils::ConnectFilter(steps.Graph(), pPin, CLSID_DicasAudioEncoder);
        CQTranscodeUtils::SetDicasAudioEncodeParams(pEncoder, steps.Item(), nBitrate);
        // If the encoder cannot be joined to the multiplexer, the handler takes it out of the
        // graph again, so it does not stay behind connected on its input side alone. The handler
        // covers this connection and not the two steps before it.
        steps.Frame().Annotated([&] { Utils::ConnectFilters2(steps.Graph(), pEncoder, kEncoderPin, pMultiplexer); },
                                [&](const CKException&) { steps.Graph()->RemoveFilter(pEncoder); });
    };
    // One function serves both kinds of pin, since the encoder is connected and joined in the same
    // way for each. The search downstream is switched on for video jobs and off for audio jobs.
    return {.eJob = eJob, .encodeAudioPin = encode, .encodeOtherPin = encode, .bSearchDownStream = bVideoJob};
}

// Connects the file writer behind the multiplexer and points it at the work target. Both callers
// do this after the streams are joined.
void AddWriter(const CQGraphSteps& steps, const CFilterPtr& pMultiplexer)
{
    // Passed by address, so it has to live until AddWriter returns.
    const CMediaType fileType(MEDIATYPE_Stream, MEDIASUBTYPE_DicasMP4);
    const CFilterPtr pWriter = Utils::AddWriter(steps.Graph(), pMultiplexer, kMultiplexerPin, CLSID_DicasMP4Writer,
                                                steps.GetWorkTarget(), &fileType);
    // The control interface is optional: a writer that does not offer it is used as it is.
    if (const auto pControl = pWriter.As<IDicasWriterControl>())
        pControl->SetOption4(0);
}

} // namespace

// The video decoder may be null when the file has no usable video, and the audio decoders come as
// a list, so this calls the list overload directly.
void CQTranscodeGraphs::DicasMP42MP4(const CGraphPtr& pGraph, const CItemPtr& pItem)
{
    CQGraphSteps::Build(L"DicasMP42MP4", pGraph, pItem, [&](const CQGraphSteps& steps) {
        const CFilterPtr pSource = steps.AddSource(CLSID_DicasMP4Reader);
        const CFilterPtr pVideo = steps.AddVideoDecoder(pSource, CLSID_DicasMPEG4VideoDecoder, CLSID_DicasH264Decoder);
        DicasMP4DownStream(pGraph, pVideo, steps.AddAudioDecoders(pSource, AudioDecoders(steps)), pItem);
    });
}

// The splitter is given twice because the video and the audio pins sit on the same filter.
void CQTranscodeGraphs::DicasAVI2MP4(const CGraphPtr& pGraph, const CItemPtr& pItem)
{
    CQGraphSteps::Build(L"DicasAVI2MP4", pGraph, pItem, [&](const CQGraphSteps& steps) {
        const CFilterPtr pSplitter = steps.AddSourceAndSplitter(CLSID_AviSplitter);
        DicasMP4DownStream(pGraph, pSplitter, pSplitter, pItem);
    });
}

void CQTranscodeGraphs::DicasMPEG2MP4(const CGraphPtr& pGraph, const CItemPtr& pItem)
{
    CQGraphSteps::Build(L"DicasMPEG2MP4", pGraph, pItem, [&](const CQGraphSteps& steps) {
        const CFilterPtr pSplitter = steps.AddSourceAndMPEGSplitter();
        DicasMP4DownStream(pGraph, pSplitter, pSplitter, pItem);
    });
}

void CQTranscodeGraphs::DicasASF2MP4(const CGraphPtr& pGraph, const CItemPtr& pItem)
{
    CQGraphSteps::Build(L"DicasASF2MP4", pGraph, pItem, [&](const CQGraphSteps& steps) {
        const CFilterPtr pSource = steps.AddSource(CLSID_WMAsfReader);
        DicasMP4DownStream(pGraph, pSource, pSource, pItem);
    });
}

void CQTranscodeGraphs::DicasUnknown2MP4(const CGraphPtr& pGraph, const CItemPtr& pItem)
{
    CQGraphSteps::Build(L"DicasUnknown2MP4", pGraph, pItem, [&](const CQGraphSteps& steps) {
        const CFilterPtr pSource = steps.AddAutoSelectedSource();
        DicasMP4DownStream(pGraph, pSource, pSource, pItem);
    });
}

void CQTranscodeGraphs::DicasMP4DownStream(const CGraphPtr& pGraph, const CFilterPtr& pVideo, const CFilterPtr& pAudio,
                                           const CItemPtr& pItem)
{
    // The type is spelled out to select the list overload. A bare {pAudio} could initialise a
    // single filter pointer too, which is the parameter of this very overload.
    CQGraphSteps::Build(L"DicasMP4DownStream", pGraph, pItem,
                        [&](const CQGraphSteps&) { DicasMP4DownStream(pGraph, pVideo, CFilterList{pAudio}, pItem); });
}

void CQTranscodeGraphs::DicasMP4DownStream(const CGraphPtr& pGraph, const CFilterPtr& pVideo,
                                           const CFilterList& audioFilters, const CItemPtr& pItem)
{
    CQGraphSteps::Build(L"DicasMP4DownStream", pGraph, pItem, [&](const CQGraphSteps& steps) {
        // Null here means that the caller gave no video filter, because AddVideoEncoder throws
        // rather than return null.
        const CFilterPtr pVideoEncoder = pVideo ? AddVideoEncoder(steps, pVideo) : nullptr;
        const CFilterPtr pMultiplexer = Utils::AddFilter(pGraph, CLSID_DicasMultiplexer);
        if (pVideoEncoder)
            Utils::ConnectFilters2(pGraph, pVideoEncoder, kEncoderPin, pMultiplexer);

        const ULONG nAudioStreams =
            steps.EncodeAudio(audioFilters, AudioEncoding(steps, pMultiplexer, EJobKind::Video));
        // Reached without a video encoder when there was no video filter; then at least one audio
        // stream is needed.
        if (!pVideoEncoder && nAudioStreams == 0)
            throw steps.NotSupported();

        // The writer comes last, so a job without any stream fails before the work target is
        // handed to a writer.
        AddWriter(steps, pMultiplexer);
        Utils::EnumFilters(pGraph);
    });
}

// The splitter's audio is still compressed, so a Windows MP3 decoder is put in front of the
// downstream part. Which one depends on the system: the DMO from Windows Vista on, the older
// filter before that.
void CQTranscodeGraphs::DicasMP32AAC(const CGraphPtr& pGraph, const CItemPtr& pItem)
{
    CQGraphSteps::Build(L"DicasMP32AAC", pGraph, pItem, [&](const CQGraphSteps& steps) {
        const CFilterPtr pSplitter = steps.AddSourceAndSplitter(CLSID_MPEG1Splitter);
        const CLSID& decoder =
            CKVersionHelper::IsWindowsVistaOrNewer() ? CLSID_WindowsMP3DecoderDMO : CLSID_WindowsMP3Decoder;
        DicasAACDownStream(pGraph, Utils::ConnectFilter(pGraph, pSplitter, MEDIATYPE_Audio, decoder), pItem);
    });
}

// The AMR decoder is named outright and connected to the reader, with no list of candidates, so a
// failed connection ends the job.
void CQTranscodeGraphs::DicasAMR2AAC(const CGraphPtr& pGraph, const CItemPtr& pItem)
{
    CQGraphSteps::Build(L"DicasAMR2AAC", pGraph, pItem, [&](const CQGraphSteps& steps) {
        const CFilterPtr pSource = steps.AddSource(CLSID_DicasAMRReader);
        const CFilterPtr pDecoder = Utils::ConnectFilter(pGraph, pSource, MEDIATYPE_Audio, CLSID_DicasAMRDecoder);
        DicasAACDownStream(pGraph, pDecoder, pItem);
    });
}

// An MP4 file can hold AAC or AMR audio, so both decoders are offered and the resulting list goes
// to the list overload.
void CQTranscodeGraphs::DicasMP42AAC(const CGraphPtr& pGraph, const CItemPtr& pItem)
{
    CQGraphSteps::Build(L"DicasMP42AAC", pGraph, pItem, [&](const CQGraphSteps& steps) {
        const CFilterPtr pSource = steps.AddSource(CLSID_DicasMP4Reader);
        DicasAACDownStream(pGraph, steps.AddAudioJobDecoders(pSource, AudioDecoders(steps)), pItem);
    });
}

void CQTranscodeGraphs::DicasWAV2AAC(const CGraphPtr& pGraph, const CItemPtr& pItem)
{
    CQGraphSteps::Build(L"DicasWAV2AAC", pGraph, pItem, [&](const CQGraphSteps& steps) {
        DicasAACDownStream(pGraph, steps.AddSourceAndSplitter(CLSID_WaveParser), pItem);
    });
}

void CQTranscodeGraphs::DicasASF2AAC(const CGraphPtr& pGraph, const CItemPtr& pItem)
{
    CQGraphSteps::Build(L"DicasASF2AAC", pGraph, pItem, [&](const CQGraphSteps& steps) {
        DicasAACDownStream(pGraph, steps.AddSource(CLSID_WMAsfReader), pItem);
    });
}

void CQTranscodeGraphs::DicasUnknown2AAC(const CGraphPtr& pGraph, const CItemPtr& pItem)
{
    CQGraphSteps::Build(L"DicasUnknown2AAC", pGraph, pItem, [&](const CQGraphSteps& steps) {
        DicasAACDownStream(pGraph, steps.AddAutoSelectedSource(), pItem);
    });
}

void CQTranscodeGraphs::DicasAACDownStream(const CGraphPtr& pGraph, const CFilterPtr& pAudio, const CItemPtr& pItem)
{
    CQGraphSteps::Build(L"DicasAACDownStream", pGraph, pItem, [&](const CQGraphSteps& steps) {
        // Rejects a null filter before it is wrapped, since a list with one null entry would pass
        // the emptiness test of the other overload.
        steps.Frame().Require(pAudio);
        DicasAACDownStream(pGraph, CFilterList{pAudio}, pItem);
    });
}

// The audio counterpart of the MP4 list overload: there is no video to fall back on, so both an
// empty list and a count of zero encoded streams are errors.
void CQTranscodeGraphs::DicasAACDownStream(const CGraphPtr& pGraph, const CFilterList& audioFilters,
                                           const CItemPtr& pItem)
{
    CQGraphSteps::Build(L"DicasAACDownStream", pGraph, pItem, [&](const CQGraphSteps& steps) {
        steps.Frame().Require(!audioFilters.empty());
        const CFilterPtr pMultiplexer = Utils::AddFilter(pGraph, CLSID_DicasMultiplexer);
        if (steps.EncodeAudio(audioFilters, AudioEncoding(steps, pMultiplexer, EJobKind::Audio)) == 0)
            throw steps.NotSupported();

        // Added once a stream is known to reach the multiplexer, as in the video job.
        AddWriter(steps, pMultiplexer);
        Utils::EnumFilters(pGraph);
    });
}
