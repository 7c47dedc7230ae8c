#include "standins/codecs/Classes.h"

#include "qtranscoder/external/Aricent.h"
#include "qtranscoder/external/CodecNameSource.h"
#include "qtranscoder/external/WindowsFilters.h"
#include "standins/codecs/DicasFilters.h"
#include "standins/codecs/EmuzedFilters.h"
#include "standins/codecs/Reader.h"
#include "standins/media/Decoder.h"

namespace {

constexpr CLSID CLSID_GeneralSplitter = "A3C61F70-2E94-4B8D-8F35-7D0C5B19E642"_guid;
constexpr CLSID CLSID_GeneralVideoDecoder = "A3C61F71-2E94-4B8D-8F35-7D0C5B19E642"_guid;
constexpr CLSID CLSID_GeneralAudioDecoder = "A3C61F72-2E94-4B8D-8F35-7D0C5B19E642"_guid;

using CVendorReader = CWith<CFileReader, ICodecNameSource>;
using CDecoderFilter = CCodecBehind<CTransformFilter, CDecoder>;
using CDecoderDMO = CCodecBehind<CMediaObject, CDecoder>;
using CDicasReader = CDicasFilter<CVendorReader>;
using CDicasDecoder = CDicasFilter<CDecoderFilter>;

using Codecs = std::vector<AVCodecID>;
constexpr AVMediaType kVideo = AVMEDIA_TYPE_VIDEO;
constexpr AVMediaType kAudio = AVMEDIA_TYPE_AUDIO;

SIdentity IdentityOf(ESet set, REFCLSID clsid)
{
    if (set == ESet::Dicas)
        return {clsid, EVendor::Dicas};
    return {clsid, set == ESet::Aricent ? EVendor::Aricent : EVendor::None};
}

template <class T, class... Args>
SClass Row(ESet set, REFCLSID clsid, const wchar_t* pszName, Args... args)
{
    return {set, clsid, pszName, CComClassFactory::For<T>(IdentityOf(set, clsid), args...)};
}

SClass FoundFor(REFGUID majorType, SClass row)
{
    row.pConnectsTo = &majorType;
    return row;
}

// One class id for both faces: it is the DMO for whoever aggregates it, as the DMO Wrapper Filter does, or asks for
// one.
SClass EitherFace(SClass filter, SClass dmo)
{
    const auto create = [filter, dmo](IUnknown* pOuter, REFIID riid, void** ppv) mutable {
        return (pOuter || riid == IID_IMediaObject ? dmo : filter).factory.CreateInstance(pOuter, riid, ppv);
    };
    filter.factory = CComClassFactory(create);
    return filter;
}

std::vector<SClass> MakeClasses()
{
    using enum ESet;
    const Codecs mpeg4{AV_CODEC_ID_MPEG4, AV_CODEC_ID_H263};
    const Codecs h264{AV_CODEC_ID_H264};
    const Codecs aac{AV_CODEC_ID_AAC};
    const Codecs amr{AV_CODEC_ID_AMR_NB, AV_CODEC_ID_AMR_WB};
    const Codecs mp3{AV_CODEC_ID_MP1, AV_CODEC_ID_MP2, AV_CODEC_ID_MP3};

    return {
        Row<CDicasReader>(Dicas, CLSID_DicasMP4Reader, L"dicas MP4 File Reader", SReadable{"mov"}),
        Row<CDicasReader>(Dicas, CLSID_DicasAMRReader, L"dicas AMR File Reader", SReadable{"amr"}),
        Row<CDicasDecoder>(Dicas, CLSID_DicasMPEG4VideoDecoder, L"dicas MPEG-4 Video Decoder", kVideo, mpeg4),
        Row<CDicasDecoder>(Dicas, CLSID_DicasH264Decoder, L"dicas H.264 Video Decoder", kVideo, h264),
        Row<CDicasDecoder>(Dicas, CLSID_DicasAudioDecoder, L"dicas MPEG-4 Audio Decoder", kAudio, aac),
        EitherFace(Row<CDicasDecoder>(Dicas, CLSID_DicasAMRDecoder, L"dicas AMR Decoder", kAudio, amr),
                   Row<CDecoderDMO>(Dicas, CLSID_DicasAMRDecoder, nullptr, kAudio, amr)),
        Row<CDicasMPEG4Encoder>(Dicas, CLSID_DicasMPEG4VideoEncoder, L"dicas MPEG-4 Video Encoder"),
        Row<CDicasH264Encoder>(Dicas, CLSID_DicasH264Encoder, L"dicas H.264 Video Encoder"),
        Row<CDicasAudioEncoder>(Dicas, CLSID_DicasAudioEncoder, L"dicas MPEG-4 Audio Encoder"),
        Row<CDicasMultiplexer>(Dicas, CLSID_DicasMultiplexer, L"dicas MPEG-4 Multiplexer"),
        Row<CDicasWriter>(Dicas, CLSID_DicasMP4Writer, L"dicas MP4 File Writer"),

        Row<CVendorReader>(Aricent, CLSID_AricentMP4Source, L"Aricent MP4 Source", SReadable{"mov,amr"}),
        Row<CVendorReader>(Aricent, CLSID_AricentMP3Source, L"Aricent MP3 Source", SReadable{"mp3"}),
        Row<CDecoderFilter>(Aricent, CLSID_AricentVideoDecoderA, L"Aricent MPEG-4 Video Decoder", kVideo, mpeg4),
        Row<CDecoderFilter>(Aricent, CLSID_AricentVideoDecoderB, L"Aricent H.264 Video Decoder", kVideo, h264),
        Row<CDecoderFilter>(Aricent, CLSID_AricentAudioDecoder, L"Aricent Audio Decoder", kAudio, aac),
        Row<CDecoderDMO>(Aricent, CLSID_EmuzedAMRDMO, L"Emuzed AMR DMO", kAudio, amr),
        Row<CEmuzedVideoEncoder>(Aricent, CLSID_EmuzedMPEG4EncoderDMO, L"Emuzed MPEG-4 DMO", AV_CODEC_ID_MPEG4),
        Row<CEmuzedVideoEncoder>(Aricent, CLSID_EmuzedH264EncoderDMO, L"Emuzed H.264 DMO", AV_CODEC_ID_H264),
        Row<CEmuzedAudioEncoder>(Aricent, CLSID_EmuzedAACEncoderDMO, L"Emuzed AAC DMO"),
        Row<CEmuzedMultiplexer>(Aricent, CLSID_EmuzedMultiplexer, L"Emuzed Multiplexer"),

        FoundFor(MEDIATYPE_Video,
                 Row<CDecoderFilter>(General, CLSID_GeneralVideoDecoder, L"QCodecs Video Decoder", kVideo, Codecs{})),
        FoundFor(MEDIATYPE_Audio,
                 Row<CDecoderFilter>(General, CLSID_GeneralAudioDecoder, L"QCodecs Audio Decoder", kAudio, Codecs{})),

        FoundFor(MEDIATYPE_Stream,
                 Row<CSplitter>(Wine, CLSID_GeneralSplitter, L"QCodecs Splitter", SReadable{nullptr})),
        Row<CSplitter>(Wine, CLSID_AviSplitter, L"AVI Splitter", SReadable{"avi"}),
        Row<CSplitter>(Wine, CLSID_MPEG1Splitter, L"MPEG1 Splitter",
                       SReadable{"mpeg,mpegvideo,mp3", AV_CODEC_ID_MPEG2VIDEO}),
        Row<CSplitter>(Wine, CLSID_MPEG2Demultiplexer, L"MPEG2 Demultiplexer", SReadable{"mpeg,mpegts,mpegvideo"}),
        Row<CSplitter>(Wine, CLSID_WaveParser, L"Wave Parser", SReadable{"wav,au,aiff"}),
        Row<CFileReader>(Wine, CLSID_WMAsfReader, L"WMAsf Reader", SReadable{"asf"}),
        // Wine's own needs GStreamer's plug-ins.
        Row<CDecoderFilter>(Wine, CLSID_WindowsMP3Decoder, L"Windows MP3 Decoder", kAudio, mp3),
        // Wine's own loses nearly every frame of a file below 32 kHz.
        Row<CDecoderDMO>(Wine, CLSID_WindowsMP3DecoderDMO, L"MP3 Decoder DMO", kAudio, mp3),
    };
}

} // namespace

std::span<SClass> GetClasses()
{
    static std::vector<SClass> classes = MakeClasses();
    return classes;
}
