#include "qtranscoder/QFileDescription.h"

#include "qtranscoder/QTranscodeConstants.h"
#include "qtranscoder/QTranscodeUtils.h"

#include <algorithm>

namespace {

// A container that may hold video or not, under the extension of the other kind.
struct SMisleadingType {
    bool bHasVideo;
    const wchar_t* pszMIMEType;
    const wchar_t* pszRightExtension;
};

constexpr SMisleadingType kMisleadingTypes[] = {
    {false, L"video/mp4", L".m4a"},
    {false, L"video/vnd.rn-realvideo", L".ra"},
    {true, L"audio/x-pn-realaudio", L".rv"},
    {true, L"audio/ogg", L".ogv"},
};

void WriteMeasurements(const CQMediaItem& item, const SFileMeasurements& file)
{
    const auto setIfKnown = [&](const wchar_t* pszName, const wchar_t* pszNamespace, auto value) {
        if (value > 0)
            item.SetValue(pszName, pszNamespace, value);
    };
    const SStreamMeasurements& leading = file.video.bFound ? file.video : file.audio;

    setIfKnown(kPropertyDuration, METADATA_NS, std::max(file.audio.fSeconds, file.video.fSeconds));
    setIfKnown(kPropertyWidth, METADATA_NS, file.nWidth);
    setIfKnown(kPropertyHeight, METADATA_NS, file.nHeight);
    setIfKnown(kPropertyBitrate, METADATA_NS, leading.nBitrate);
    if (file.video.bFound)
        setIfKnown(kPropertyFramerate, METADATA_NS, file.fFramerate);
    else
        setIfKnown(kPropertySamplingFrequency, METADATA_NS, static_cast<double>(file.nSamplingRate));
    if (!leading.strCodec.empty())
        item.SetValue(TRANSCODE_CODEC, TRANSCODE_NS, leading.strCodec.c_str());
    setIfKnown(TRANSCODE_VIDEOSTREAM_COUNT, TRANSCODE_NS, file.video.nStreams);
    setIfKnown(TRANSCODE_AUDIOSTREAM_COUNT, TRANSCODE_NS, file.audio.nStreams);
}

void CorrectClassAndType(const CQMediaItem& item, bool bHasVideo)
{
    const std::wstring strMIMEType = item.GetText(kPropertyItemType, METADATA_NS);
    item.SetClass(bHasVideo ? kClassVideo : kClassAudio);
    for (const SMisleadingType& type : kMisleadingTypes) {
        if (type.bHasVideo != bHasVideo || strMIMEType != type.pszMIMEType)
            continue;
        const std::wstring strRightType = CQTranscodeUtils::GetMIMETypeFromExtension(type.pszRightExtension);
        item.SetValue(kPropertyItemType, METADATA_NS, strRightType.c_str());
    }
}

} // namespace

CComPtr<IQItem> CompleteDescription(const CQMediaItem& item, const SFileMeasurements& file)
{
    if (!file.video.bFound && !file.audio.bFound)
        return nullptr;
    WriteMeasurements(item, file);
    CorrectClassAndType(item, file.video.bFound);
    return item.Get();
}
