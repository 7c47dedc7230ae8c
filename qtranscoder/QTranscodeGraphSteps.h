// One call of a graph builder, and the steps that the builders of both vendors share. The steps add no trace entry of
// their own: their records name the builder.
#pragma once

#include "QTranscoder.h"
#include "qtranscoder/QTranscodeGraphs.h"

#include <functional>
#include <span>

// What a job makes: an MP4 with video, or AAC audio alone.
enum class EJobKind { Video, Audio };

class CQGraphSteps {
public:
    // Makes a filter and connects it behind the pin.
    using CDecoderStep = std::function<CFilterPtr(const CPinPtr&)>;
    // Puts an encoder between the pin and the multiplexer.
    using CEncoderStep = std::function<void(const CPinPtr&)>;

    // How a down-stream builder encodes the audio of one filter.
    struct SAudioEncoding {
        EJobKind eJob;
        CEncoderStep encodeAudioPin; // a pin that offers audio
        CEncoderStep encodeOtherPin; // any output of a filter that has no such pin
        bool bSearchDownStream;      // whether to look behind that filter too, while nothing is encoded yet
    };

    static constexpr CKSource kSource{L".\\QTranscodeGraphs", L"CQTranscodeGraphs"};
    static constexpr ULONG kDefaultAudioBitrate = 96000;

    // Runs body(steps) as the builder of that name: under the catch rule, after the test of the arguments.
    template <class Body>
    static void Build(const wchar_t* pszBuilder, const CGraphPtr& pGraph, const CQTranscodeGraphs::CItemPtr& pItem,
                      Body&& body, SKLine line = {})
    {
        const auto build = [&](const CKFrame& frame) {
            frame.Require(pGraph && pItem, line);
            body(CQGraphSteps(frame, pGraph, pItem));
        };
        kSource.Guard(pszBuilder, build, line);
    }

    const CKFrame& Frame() const { return m_Frame; }
    const CGraphPtr& Graph() const { return m_pGraph; }
    const CQTranscodeGraphs::CItemPtr& Item() const { return m_pItem; }

    bool IsAVC() const;
    std::wstring GetWorkTarget() const;
    [[nodiscard]] CKException NotSupported(SKLine line = {}) const;

    // What reads the job's input file. Each returns the filter whose outputs carry the streams.
    CFilterPtr AddSource(REFCLSID clsid) const;
    CFilterPtr AddAutoSelectedSource() const;
    CFilterPtr AddSourceAndSplitter(REFCLSID splitter) const;
    CFilterPtr AddSourceAndMPEGSplitter() const;

    // Decoders: the first candidate that connects. Where none does, the source stands in for the decoder, and the
    // graph chooses one when the encoder is connected.
    CFilterPtr AddVideoDecoder(const CFilterPtr& pSource, REFCLSID first, REFCLSID second) const;
    CFilterList AddAudioDecoders(const CFilterPtr& pSource, std::span<const CDecoderStep> candidates) const;
    // For a job that is nothing but audio: stops one pin after the job's stream count, and fails without any pin.
    CFilterList AddAudioJobDecoders(const CFilterPtr& pSource, std::span<const CDecoderStep> candidates) const;
    CDecoderStep Decoder(REFCLSID clsid) const;

    // Encodes up to the job's stream count and returns how many. A pin or a filter that fails is passed over.
    ULONG EncodeAudio(const CFilterList& filters, const SAudioEncoding& encoding) const;

private:
    CQGraphSteps(const CKFrame& frame, const CGraphPtr& pGraph, const CQTranscodeGraphs::CItemPtr& pItem)
        : m_Frame(frame), m_pGraph(pGraph), m_pItem(pItem)
    {
    }

    std::wstring GetInFile() const;
    bool WantsMoreAudioThan(ULONG nStreams) const;
    CFilterPtr AddAudioDecoder(const CFilterPtr& pSource, const CPinPtr& pPin,
                               std::span<const CDecoderStep> candidates) const;
    void EncodeFilter(const CFilterPtr& pFilter, const SAudioEncoding& encoding, ULONG& nEncoded) const;
    void EncodePins(const CPinList& pins, const CEncoderStep& encode, EJobKind eJob, ULONG& nEncoded) const;

    const CKFrame& m_Frame;
    const CGraphPtr& m_pGraph;
    const CQTranscodeGraphs::CItemPtr& m_pItem;
};
