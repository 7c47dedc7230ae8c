// The builders for the Aricent filters and the Emuzed DMOs. They never take a filter out of the graph themselves: what
// they added before a failure stays in it, unconnected or half connected.
#include "qtranscoder/QTranscodeGraphs.h"

#include "foundation/KCOMUtilities.h"
#include "foundation/KLogging.h"
#include "platform/WideString.h"
#include "qtranscoder/QJobParams.h"
#include "qtranscoder/QTranscodeErrors.h"
#include "qtranscoder/QTranscodeGraphSteps.h"
#include "qtranscoder/QTranscodeUtils.h"
#include "qtranscoder/external/Aricent.h"
#include "qtranscoder/external/WindowsFilters.h"

#include <dmodshow.h>
#include <dmoreg.h>

#include <array>

namespace {

using Utils = CQTranscodeGraphUtils;

// The GUIDs are held by reference, so a copy of an SDMO is cheap but depends on the objects it was
// built from. The constants below are constexpr, which lets their references bind to objects of
// static storage alone, so the copies that the choose functions return stay valid.
struct SDMO {
    const CLSID& clsid;
    const GUID& category;
    const wchar_t* pszName;
};

constexpr SDMO kH264Encoder{CLSID_EmuzedH264EncoderDMO, DMOCATEGORY_VIDEO_ENCODER, L"Emuzed H.264 DMO Encoder"};
constexpr SDMO kMPEG4Encoder{CLSID_EmuzedMPEG4EncoderDMO, DMOCATEGORY_VIDEO_ENCODER, L"Emuzed MPEG-4 DMO Encoder"};
constexpr SDMO kAACEncoder{CLSID_EmuzedAACEncoderDMO, DMOCATEGORY_AUDIO_ENCODER, L"Emuzed AAC DMO Encoder"};
// Named an encoder in the graph, although it decodes.
constexpr SDMO kAMRDecoder{CLSID_EmuzedAMRDMO, DMOCATEGORY_AUDIO_DECODER, L"Emuzed AMR DMO Encoder"};

// Used where the encoder's output has to be found by pin name instead of by media type.
constexpr auto kEncoderPin = L"Out";

// Writes the entry trace first and then runs the body inside Build, so a builder that fails at
// once has still left its name in the log. The default for line is evaluated anew in each calling
// builder, and is handed on so that Build does not make its own here.
template <class Body>
void TraceAndBuild(const wchar_t* pszBuilder, const CGraphPtr& pGraph, const CQTranscodeGraphs::CItemPtr& pItem,
                   Body&& body, SKLine line = {})
{
    CQGraphSteps::kSource.Frame(pszBuilder).TraceEntry();
    CQGraphSteps::Build(pszBuilder, pGraph, pItem, body, line);
}

// Hosts the DMO that choose() gives in a new wrapper. A wrapper that did not get into the graph is returned all the
// same: its first connection fails.
template <class Choose>
CFilterPtr AddDMO(const CQGraphSteps& steps, EJobKind eJob, DWORD nWrapperContext, Choose choose)
{
    auto pFilter = CKCOMUtils::CreateObject(CLSID_DMOWrapperFilter, nullptr, nWrapperContext).As<IBaseFilter>();
    const auto pWrapper = pFilter.As<IDMOWrapperFilter>();
    // Without the wrapper interface there is nothing to initialise, so the filter goes back to the
    // caller without having been added to the graph.
    if (!pWrapper)
        return pFilter;
    // Init tells the wrapper which DMO to host and has to come before any connection, because the
    // wrapper's pins are those of the DMO.
    if (const SDMO dmo = choose(); FAILED(pWrapper->Init(dmo.clsid, dmo.category))) {
        // The same failure is reported in two ways. An audio job calls it an unsupported format, a
        // video job says that the codecs are not installed. The audio encoder of a video job
        // arrives here with EJobKind::Video, so it gets the second message as well.
        if (eJob == EJobKind::Audio)
            throw steps.NotSupported();
        throw steps.Frame().Error(CQTranscodeGraphs::GetAricentCodecsNotInstalledText(), EQError_AricentNotInstalled);
    }
    // Asks choose() a second time. For the video encoder this reads the item's format again.
    steps.Graph()->AddFilter(pFilter, choose().pszName);
    return pFilter;
}

// Audio DMOs are hosted in a wrapper created in process, while the video encoder lets COM use any
// context.
CFilterPtr AddAudioDMO(const CQGraphSteps& steps, EJobKind eJob, const SDMO& dmo)
{
    return AddDMO(steps, eJob, CLSCTX_INPROC_SERVER, [&] { return dmo; });
}

// Shared by the AMR and the MP4 audio jobs, which both open their input with the MP4 source. The
// result may hold more than one filter, so it goes to the list form of the AAC downstream builder.
CFilterList AddSourceAndAudioDecoders(const CQGraphSteps& steps)
{
    // Has the same shape as the steps that steps.Decoder() makes: it takes an output pin, connects
    // a decoder to it and returns that decoder. It needs a lambda of its own because the AMR
    // decoder is a DMO and has to be hosted in a wrapper first. It refers to steps, so it must not
    // outlive this call.
    const CQGraphSteps::CDecoderStep connectAMRDecoder = [&](const CPinPtr& pPin) {
        CFilterPtr pDecoder = AddAudioDMO(steps, EJobKind::Audio, kAMRDecoder);
        Utils::ConnectFilters1(steps.Graph(), pPin, pDecoder);
        return pDecoder;
    };
    const std::array candidates{steps.Decoder(CLSID_AricentAudioDecoder), connectAMRDecoder};
    return steps.AddAudioJobDecoders(steps.AddSource(CLSID_AricentMP4Source), candidates);
}

// Null, after a line in the log, when no encoder takes the video.
CFilterPtr AddVideoEncoder(const CQGraphSteps& steps, const CFilterPtr& pVideo)
{
    // A pin that offers video is preferred. A filter that shows none is tried with an output pin
    // of whatever type, and the connection decides whether it fits.
    CPinPtr pPin = Utils::FindPin3(pVideo, MEDIATYPE_Video, false, false);
    if (!pPin)
        pPin = Utils::FindPin1(pVideo, PINDIR_OUTPUT, false);

    CFilterPtr pEncoder;
    // The encoder is connected first and gets its settings afterwards. A failure in either step
    // makes Try return false, so an encoder that connected but refused its settings counts as no
    // video too, and the caller never joins it to the multiplexer.
    const auto encode = [&] {
        const auto choose = [&] { return steps.IsAVC() ? kH264Encoder : kMPEG4Encoder; };
        pEncoder = AddDMO(steps, EJobKind::Video, CLSCTX_ALL, choose);
        Utils::ConnectFilters1(steps.Graph(), pPin, pEncoder);
        CQTranscodeUtils::SetAricentVideoEncodeParams(pEncoder, steps.Item());
    };
    if (steps.Frame().Try(encode))
        return pEncoder;
    CKLogging::Log(kLogDebug, L"Missing video stream or unsupported format -> no video stream to file %s\n",
                   ToString(steps.Item().Read(&IQTranscodeItemInt::get_OutFile)).c_str());
    return nullptr;
}

// The multiplexer is the file sink as well.
CFilterPtr AddMultiplexer(const CQGraphSteps& steps)
{
    // The file name is set before anything is connected. It is the work target and not the item's
    // output file, which the item may keep apart.
    CFilterPtr pMultiplexer = Utils::AddFilter(steps.Graph(), CLSID_EmuzedMultiplexer, L"Emuzed Multiplexer");
    const auto pSink = pMultiplexer.As<IFileSinkFilter>();
    steps.Frame().Check(pSink->SetFileName(steps.GetWorkTarget().c_str(), nullptr));
    return pMultiplexer;
}

// An audio job gets the item's bit rate, unless there is none or the encoder refuses it. In a video job the item's is
// the video's.
void SetAudioBitrate(const CQGraphSteps& steps, EJobKind eJob, const CFilterPtr& pEncoder)
{
    // Zero stands for "use the default". A video job gets it without asking the item, an audio job
    // when the item has no rate.
    const ULONG nBitrate = eJob == EJobKind::Audio ? ReadAudioBitrate(steps.Item()) : 0;
    const auto set = [&](ULONG nValue) {
        CQTranscodeUtils::SetAricentAudioEncodeParams(pEncoder, steps.Item(), nValue);
    };
    // With a rate of zero the first test already holds and the default is set once. With another
    // rate the encoder is asked to take it, and a refusal leads to a second call with the default.
    // That second call is not under Try, so a refusal of the default reaches the caller.
    if (nBitrate == 0 || !steps.Frame().Try([&] { set(nBitrate); }))
        set(CQGraphSteps::kDefaultAudioBitrate);
}

// The flag moves the connection before or after the settings; it is made exactly once either way.
CFilterPtr AddAudioEncoder(const CQGraphSteps& steps, EJobKind eJob, const CPinPtr& pPin, bool bConnectFirst)
{
    CFilterPtr pEncoder = AddAudioDMO(steps, eJob, kAACEncoder);
    if (bConnectFirst)
        Utils::ConnectFilters1(steps.Graph(), pPin, pEncoder);
    SetAudioBitrate(steps, eJob, pEncoder);
    if (!bConnectFirst)
        Utils::ConnectFilters1(steps.Graph(), pPin, pEncoder);
    return pEncoder;
}

// Describes to EncodeAudio how a pin becomes an encoded stream. The multiplexer is captured by
// value and stays referenced as long as the functions do, but steps is captured by reference, so
// the result must be used within the Build body that received steps.
CQGraphSteps::SAudioEncoding AudioEncoding(const CQGraphSteps& steps, const CFilterPtr& pMultiplexer, EJobKind eJob)
{
    const auto encodeAudioPin = [&steps, pMultiplexer, eJob](const CPinPtr& pPin) {
        const CFilterPtr pEncoder = AddAudioEncoder(steps, eJob, pPin, /*bConnectFirst=*/false);
        Utils::ConnectFilters3(steps.Graph(), pEncoder, MEDIATYPE_Audio, pMultiplexer);
    };
    const auto encodeOtherPin = [&steps, pMultiplexer, eJob](const CPinPtr& pPin) {
        // A pin not known to carry audio is connected before the encoder gets its settings in a
        // video job, and after it in an audio job.
        const CFilterPtr pEncoder = AddAudioEncoder(steps, eJob, pPin, /*bConnectFirst=*/eJob == EJobKind::Video);
        Utils::ConnectFilters2(steps.Graph(), pEncoder, kEncoderPin, pMultiplexer);
    };
    return {
        .eJob = eJob, .encodeAudioPin = encodeAudioPin, .encodeOtherPin = encodeOtherPin, .bSearchDownStream = true};
}

} // namespace

// Goes straight to the list form, since an MP4 source can yield several audio decoders. The video
// decoder may be null, which the downstream builder takes as a file without video.
void CQTranscodeGraphs::AricentMP42MP4(const CGraphPtr& pGraph, const CItemPtr& pItem)
{
    TraceAndBuild(L"AricentMP42MP4", pGraph, pItem, [&](const CQGraphSteps& steps) {
        const CFilterPtr pSource = steps.AddSource(CLSID_AricentMP4Source);
        const CFilterPtr pVideo =
            steps.AddVideoDecoder(pSource, CLSID_AricentVideoDecoderA, CLSID_AricentVideoDecoderB);
        const std::array candidates{steps.Decoder(CLSID_AricentAudioDecoder)};
        AricentMP4DownStream1(pGraph, pVideo, steps.AddAudioDecoders(pSource, candidates), pItem);
    });
}

// The splitter carries both kinds of stream, so it is passed as the video and as the audio filter,
// and the downstream builder picks the pins.
void CQTranscodeGraphs::AricentAVI2MP4(const CGraphPtr& pGraph, const CItemPtr& pItem)
{
    TraceAndBuild(L"AricentAVI2MP4", pGraph, pItem, [&](const CQGraphSteps& steps) {
        const CFilterPtr pSplitter = steps.AddSourceAndSplitter(CLSID_AviSplitter);
        AricentMP4DownStream(pGraph, pSplitter, pSplitter, pItem);
    });
}

void CQTranscodeGraphs::AricentMPEG2MP4(const CGraphPtr& pGraph, const CItemPtr& pItem)
{
    TraceAndBuild(L"AricentMPEG2MP4", pGraph, pItem, [&](const CQGraphSteps& steps) {
        const CFilterPtr pSplitter = steps.AddSourceAndMPEGSplitter();
        AricentMP4DownStream(pGraph, pSplitter, pSplitter, pItem);
    });
}

void CQTranscodeGraphs::AricentASF2MP4(const CGraphPtr& pGraph, const CItemPtr& pItem)
{
    TraceAndBuild(L"AricentASF2MP4", pGraph, pItem, [&](const CQGraphSteps& steps) {
        const CFilterPtr pSource = steps.AddSource(CLSID_WMAsfReader);
        AricentMP4DownStream(pGraph, pSource, pSource, pItem);
    });
}

void CQTranscodeGraphs::AricentUnknown2MP4(const CGraphPtr& pGraph, const CItemPtr& pItem)
{
    TraceAndBuild(L"AricentUnknown2MP4", pGraph, pItem, [&](const CQGraphSteps& steps) {
        const CFilterPtr pSource = steps.AddAutoSelectedSource();
        AricentMP4DownStream(pGraph, pSource, pSource, pItem);
    });
}

// Wraps the one audio filter in a list. Its own Build runs inside that of the builder that called
// it.
void CQTranscodeGraphs::AricentMP4DownStream(const CGraphPtr& pGraph, const CFilterPtr& pVideo,
                                             const CFilterPtr& pAudio, const CItemPtr& pItem)
{
    TraceAndBuild(L"AricentMP4DownStream", pGraph, pItem,
                  [&](const CQGraphSteps&) { AricentMP4DownStream1(pGraph, pVideo, {pAudio}, pItem); });
}

// Joins the decoded streams to the encoders and the multiplexer. Either kind of stream may be
// missing, but not both.
void CQTranscodeGraphs::AricentMP4DownStream1(const CGraphPtr& pGraph, const CFilterPtr& pVideo,
                                              const CFilterList& audioFilters, const CItemPtr& pItem)
{
    // Traced under the name of the single-filter form, with "1" to tell the two apart.
    CQGraphSteps::kSource.Frame(L"AricentMP4DownStream").TraceEntry(L"1");
    CQGraphSteps::Build(L"AricentMP4DownStream", pGraph, pItem, [&](const CQGraphSteps& steps) {
        const CFilterPtr pVideoEncoder = pVideo ? AddVideoEncoder(steps, pVideo) : nullptr;
        const CFilterPtr pMultiplexer = AddMultiplexer(steps);
        if (pVideoEncoder)
            Utils::ConnectFilters3(pGraph, pVideoEncoder, MEDIATYPE_Video, pMultiplexer);

        const ULONG nAudioStreams =
            steps.EncodeAudio(audioFilters, AudioEncoding(steps, pMultiplexer, EJobKind::Video));
        // Tested after audio has been tried: a file with video and no audio passes, as does one
        // with audio and no usable video.
        if (!pVideoEncoder && nAudioStreams == 0)
            throw steps.NotSupported();
        Utils::EnumFilters(pGraph);
    });
}

// The source feeds the encoder directly; no decoder is added in between.
void CQTranscodeGraphs::AricentMP32AAC(const CGraphPtr& pGraph, const CItemPtr& pItem)
{
    TraceAndBuild(L"AricentMP32AAC", pGraph, pItem, [&](const CQGraphSteps& steps) {
        AricentAACDownStream(pGraph, steps.AddSource(CLSID_AricentMP3Source), pItem);
    });
}

// Builds the same graph as AricentMP42AAC and differs in the name it reports.
void CQTranscodeGraphs::AricentAMR2AAC(const CGraphPtr& pGraph, const CItemPtr& pItem)
{
    TraceAndBuild(L"AricentAMR2AAC", pGraph, pItem, [&](const CQGraphSteps& steps) {
        AricentAACDownStream1(pGraph, AddSourceAndAudioDecoders(steps), pItem);
    });
}

void CQTranscodeGraphs::AricentMP42AAC(const CGraphPtr& pGraph, const CItemPtr& pItem)
{
    TraceAndBuild(L"AricentMP42AAC", pGraph, pItem, [&](const CQGraphSteps& steps) {
        AricentAACDownStream1(pGraph, AddSourceAndAudioDecoders(steps), pItem);
    });
}

void CQTranscodeGraphs::AricentWAV2AAC(const CGraphPtr& pGraph, const CItemPtr& pItem)
{
    TraceAndBuild(L"AricentWAV2AAC", pGraph, pItem, [&](const CQGraphSteps& steps) {
        AricentAACDownStream(pGraph, steps.AddSourceAndSplitter(CLSID_WaveParser), pItem);
    });
}

void CQTranscodeGraphs::AricentASF2AAC(const CGraphPtr& pGraph, const CItemPtr& pItem)
{
    TraceAndBuild(L"AricentASF2AAC", pGraph, pItem, [&](const CQGraphSteps& steps) {
        AricentAACDownStream(pGraph, steps.AddSource(CLSID_WMAsfReader), pItem);
    });
}

void CQTranscodeGraphs::AricentUnknown2AAC(const CGraphPtr& pGraph, const CItemPtr& pItem)
{
    TraceAndBuild(L"AricentUnknown2AAC", pGraph, pItem, [&](const CQGraphSteps& steps) {
        AricentAACDownStream(pGraph, steps.AddAutoSelectedSource(), pItem);
    });
}

void CQTranscodeGraphs::AricentAACDownStream(const CGraphPtr& pGraph, const CFilterPtr& pAudio, const CItemPtr& pItem)
{
    TraceAndBuild(L"AricentAACDownStream", pGraph, pItem, [&](const CQGraphSteps& steps) {
        // Has to be tested before the filter is wrapped: a list that holds a null filter is not
        // empty and would pass the test in AricentAACDownStream1.
        steps.Frame().Require(pAudio);
        AricentAACDownStream1(pGraph, {pAudio}, pItem);
    });
}

void CQTranscodeGraphs::AricentAACDownStream1(const CGraphPtr& pGraph, const CFilterList& audioFilters,
                                              const CItemPtr& pItem)
{
    CQGraphSteps::kSource.Frame(L"AricentAACDownStream").TraceEntry(L"1");
    CQGraphSteps::Build(L"AricentAACDownStream", pGraph, pItem, [&](const CQGraphSteps& steps) {
        steps.Frame().Require(!audioFilters.empty());
        const CFilterPtr pMultiplexer = AddMultiplexer(steps);
        // An audio job has nothing else to write, so no encoded stream means failure.
        if (steps.EncodeAudio(audioFilters, AudioEncoding(steps, pMultiplexer, EJobKind::Audio)) == 0)
            throw steps.NotSupported();
        Utils::EnumFilters(pGraph);
    });
}
