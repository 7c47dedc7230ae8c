// Codec names, from the media subtypes that a vendor's source filter offers.
#include "qtranscoder/QTranscodeUtils.h"

#include "foundation/KCOMUtilities.h"
#include "platform/WideString.h"
#include "qtranscoder/QCodecVendor.h"
#include "qtranscoder/QTranscodeConstants.h"
#include "qtranscoder/QTranscodeGraphUtils.h"
#include "qtranscoder/external/Aricent.h"
#include "qtranscoder/external/Dicas.h"

namespace {

struct SCodec {
    const wchar_t* pszVendor;
    const GUID& majorType;
    const GUID& subType;
    const wchar_t* pszName;
};

// The first row that a source offers wins.
constexpr SCodec kCodecs[] = {
    {kVendorDicas, MEDIATYPE_Video, MEDIASUBTYPE_DicasMPEG4Video, TRANSCODE_CODEC_MPEG4},
    {kVendorDicas, MEDIATYPE_Video, MEDIASUBTYPE_DicasAVC, TRANSCODE_CODEC_AVC},
    {kVendorDicas, MEDIATYPE_Video, MEDIASUBTYPE_DicasH263, TRANSCODE_CODEC_H263},
    {kVendorDicas, MEDIATYPE_Audio, MEDIASUBTYPE_DicasAAC, TRANSCODE_CODEC_AAC},
    {kVendorDicas, MEDIATYPE_Audio, MEDIASUBTYPE_DicasAMR, TRANSCODE_CODEC_AMR},
    {kVendorAricent, MEDIATYPE_Video, MEDIASUBTYPE_AricentMPEG4VideoA, TRANSCODE_CODEC_MPEG4},
    {kVendorAricent, MEDIATYPE_Video, MEDIASUBTYPE_AricentMPEG4VideoB, TRANSCODE_CODEC_MPEG4},
    {kVendorAricent, MEDIATYPE_Audio, MEDIASUBTYPE_AricentAAC, TRANSCODE_CODEC_AAC},
    {kVendorAricent, MEDIATYPE_Audio, MEDIASUBTYPE_AricentAMR, TRANSCODE_CODEC_AMR},
};

struct SVendorSource {
    const wchar_t* pszVendor;
    const CLSID& clsid;
};

constexpr SVendorSource kMP4Sources[] = {
    {kVendorDicas, CLSID_DicasMP4Reader},
    {kVendorAricent, CLSID_AricentMP4Source},
};

std::wstring FindCodecName(const CFilterPtr& pSource, REFGUID majorType)
{
    const std::wstring strVendor = g_strCodecName.Get();
    for (const SCodec& codec : kCodecs) {
        if (EqualsNoCase(strVendor, codec.pszVendor) && codec.majorType == majorType
            && CQTranscodeGraphUtils::FindPin4(pSource, majorType, codec.subType, true))
            return codec.pszName;
    }
    return {};
}

} // namespace

CComPtr<IFileSourceFilter> CQTranscodeUtils::LoadVendorMP4Source(const CKFrame& frame, const std::wstring& strPath)
{
    const std::wstring strVendor = g_strCodecName.Get();
    for (const auto& [pszVendor, clsid] : kMP4Sources) {
        if (!EqualsNoCase(strVendor, pszVendor))
            continue;
        auto pSource = CKCOMUtils::CreateObject(clsid, nullptr, CLSCTX_INPROC).As<IFileSourceFilter>();
        frame.Check(pSource->Load(strPath.c_str(), nullptr));
        return pSource;
    }
    return nullptr;
}

std::wstring CQTranscodeUtils::GetCodecString(const CComPtr<IFileSourceFilter>& pSource, bool bVideo)
{
    const CKFrame frame = kSource.Frame(L"GetCodecString");
    frame.TraceEntry();
    std::wstring strCodec;
    if (pSource)
        frame.Try(
            [&] { strCodec = FindCodecName(pSource.As<IBaseFilter>(), bVideo ? MEDIATYPE_Video : MEDIATYPE_Audio); });
    return strCodec;
}

std::wstring CQTranscodeUtils::GetCodecString(const std::wstring& strPath, bool bVideo)
{
    const CKFrame frame = kSource.Frame(L"GetCodecString");
    frame.TraceEntry();
    std::wstring strCodec;
    frame.Try([&] {
        if (const auto pSource = LoadVendorMP4Source(frame, strPath))
            strCodec = GetCodecString(pSource, bVideo);
    });
    return strCodec;
}
