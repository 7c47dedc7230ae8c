#include "qtranscoder/QTranscodeGraphSteps.h"

#include "platform/WideString.h"
#include "qtranscoder/QTranscodeErrors.h"

namespace {

using Utils = CQTranscodeGraphUtils;

constexpr auto kFileSourcePin = L"Output";
constexpr auto kVideoFallback = L"Let DirectShow auto select video decoder filter(s)";
constexpr auto kAudioFallback = L"Let DirectShow auto select audio decoder filter(s)";

CPinList FreeAudioPins(const CFilterPtr& pFilter, bool bSearchDownStream = false)
{
    return Utils::FindPins2(pFilter, MEDIATYPE_Audio, bSearchDownStream, false);
}

} // namespace

bool CQGraphSteps::IsAVC() const
{
    return m_pItem.Read(&IQTranscodeItemInt::IsAVC) != VARIANT_FALSE;
}

std::wstring CQGraphSteps::GetInFile() const
{
    return ToString(m_pItem.Read(&IQTranscodeItemInt::get_InFile));
}

std::wstring CQGraphSteps::GetWorkTarget() const
{
    return ToString(m_pItem.Read(&IQTranscodeItemInt::GetWorkTarget));
}

bool CQGraphSteps::WantsMoreAudioThan(ULONG nStreams) const
{
    return m_pItem.Read(&IQTranscodeItemInt::AudioStreams) > nStreams;
}

CKException CQGraphSteps::NotSupported(SKLine line) const
{
    return m_Frame.Error(CQTranscodeGraphs::GetNotSupportedGraphText(), EQError_NotSupportedGraph, line);
}

CFilterPtr CQGraphSteps::AddSource(REFCLSID clsid) const
{
    return Utils::AddSource(m_pGraph, clsid, GetInFile());
}

CFilterPtr CQGraphSteps::AddAutoSelectedSource() const
{
    CFilterPtr pSource;
    m_Frame.Check(m_pGraph->AddSourceFilter(GetInFile().c_str(), L"Auto selected file source", pSource.Put()));
    return pSource;
}

CFilterPtr CQGraphSteps::AddSourceAndSplitter(REFCLSID splitter) const
{
    return Utils::ConnectFilter(m_pGraph, AddSource(CLSID_AsyncReader), kFileSourcePin, splitter);
}

CFilterPtr CQGraphSteps::AddSourceAndMPEGSplitter() const
{
    const CFilterPtr pSource = AddSource(CLSID_AsyncReader);
    CFilterPtr pSplitter;
    const auto connect = [&](REFCLSID clsid) {
        pSplitter = Utils::ConnectFilter(m_pGraph, pSource, kFileSourcePin, clsid);
    };
    if (!m_Frame.Try([&] { connect(CLSID_MPEG1Splitter); }))
        connect(CLSID_MPEG2Demultiplexer);
    return pSplitter;
}

CFilterPtr CQGraphSteps::AddVideoDecoder(const CFilterPtr& pSource, REFCLSID first, REFCLSID second) const
{
    CFilterPtr pVideo = pSource;
    const auto connect = [&](REFCLSID clsid) {
        pVideo = Utils::ConnectFilter(m_pGraph, pSource, MEDIATYPE_Video, clsid);
    };
    if (!m_Frame.Try([&] { connect(first); }))
        m_Frame.TryLogged([&] { connect(second); }, kVideoFallback);
    return pVideo;
}

CQGraphSteps::CDecoderStep CQGraphSteps::Decoder(REFCLSID clsid) const
{
    return [this, clsid](const CPinPtr& pPin) { return Utils::ConnectFilter(m_pGraph, pPin, clsid); };
}

CFilterPtr CQGraphSteps::AddAudioDecoder(const CFilterPtr& pSource, const CPinPtr& pPin,
                                         std::span<const CDecoderStep> candidates) const
{
    CFilterPtr pAudio = pSource;
    for (const CDecoderStep& connect : candidates.first(candidates.size() - 1)) {
        if (m_Frame.Try([&] { pAudio = connect(pPin); }))
            return pAudio;
    }
    m_Frame.TryLogged([&] { pAudio = candidates.back()(pPin); }, kAudioFallback);
    return pAudio;
}

CFilterList CQGraphSteps::AddAudioDecoders(const CFilterPtr& pSource, std::span<const CDecoderStep> candidates) const
{
    CFilterList decoders;
    for (const CPinPtr& pPin : FreeAudioPins(pSource))
        decoders.push_back(AddAudioDecoder(pSource, pPin, candidates));
    return decoders;
}

CFilterList CQGraphSteps::AddAudioJobDecoders(const CFilterPtr& pSource, std::span<const CDecoderStep> candidates) const
{
    CFilterList decoders;
    ULONG nIndex = 0;
    for (const CPinPtr& pPin : FreeAudioPins(pSource)) {
        decoders.push_back(AddAudioDecoder(pSource, pPin, candidates));
        if (!WantsMoreAudioThan(nIndex++))
            break;
    }
    if (decoders.empty())
        throw NotSupported();
    return decoders;
}

ULONG CQGraphSteps::EncodeAudio(const CFilterList& filters, const SAudioEncoding& encoding) const
{
    ULONG nEncoded = 0;
    for (const CFilterPtr& pFilter : filters) {
        m_Frame.Try([&] { EncodeFilter(pFilter, encoding, nEncoded); });
        if (!WantsMoreAudioThan(nEncoded))
            break;
    }
    return nEncoded;
}

void CQGraphSteps::EncodeFilter(const CFilterPtr& pFilter, const SAudioEncoding& encoding, ULONG& nEncoded) const
{
    CPinList audioPins = FreeAudioPins(pFilter);
    if (audioPins.empty()) {
        EncodePins(Utils::FindPins1(pFilter, PINDIR_OUTPUT, false), encoding.encodeOtherPin, encoding.eJob, nEncoded);
        if (nEncoded == 0 && encoding.bSearchDownStream)
            audioPins = FreeAudioPins(pFilter, true);
    }
    EncodePins(audioPins, encoding.encodeAudioPin, encoding.eJob, nEncoded);
}

void CQGraphSteps::EncodePins(const CPinList& pins, const CEncoderStep& encode, EJobKind eJob, ULONG& nEncoded) const
{
    for (const CPinPtr& pPin : pins) {
        bool bWanted = false;
        const auto ask = [&] { bWanted = WantsMoreAudioThan(nEncoded); };
        // An item that cannot answer costs a video job the rest of this filter, an audio job only this pin.
        if (eJob == EJobKind::Video)
            ask();
        else if (!m_Frame.Try(ask))
            continue;
        if (!bWanted)
            break;
        if (m_Frame.Try([&] { encode(pPin); }))
            ++nEncoded;
    }
}
