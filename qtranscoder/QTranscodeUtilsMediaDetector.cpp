// Describing a file through the Media Detector, which lists its streams without decoding them.
#include "qtranscoder/QTranscodeUtils.h"

#include "foundation/KCOMUtilities.h"
#include "foundation/KFileUtilities.h"
#include "platform/WideString.h"
#include "qtranscoder/QCodecVendor.h"
#include "qtranscoder/QFileDescription.h"
#include "qtranscoder/QTranscodeConstants.h"
#include "qtranscoder/QWindowsMediaEditor.h"

#include <qedit.h>

#include <algorithm>

namespace {

// Lists a file's streams with the Media Detector and gathers counts, sizes, rates and codec names
// in one SFileMeasurements. The detector is given either a vendor's source filter, for the
// extensions below, or else the plain file name, and only then can its streams be walked.
// Returning null anywhere means that this route cannot describe the file and that GetFileInfo
// should try a graph.
constexpr const wchar_t* kVendorSourceExtensions[] = {L".3gp", L".3gpp", L".mp4", L".m4v"};

// The detector may miss the video of these types, so a graph has to say whether there is any.
constexpr std::wstring_view kProgramStreamTypes[] = {L"video/mpeg", L"video/dvd"};

bool IsForVendorSource(const std::wstring& strExtension)
{
    return std::ranges::any_of(kVendorSourceExtensions,
                               [&](const wchar_t* pszListed) { return EqualsNoCase(strExtension, pszListed); });
}

// False only if there is an editor and it refuses the file.
bool ReadWindowsMediaCodec(const CKFrame& frame, const std::wstring& strPath, std::wstring& strCodec)
{
    // Set only by an editor that was created and did not open the file. If creating it fails, this
    // stays false and the file goes on to the detector without a codec name.
    bool bRefused = false;
    frame.Try([&] {
        CQWindowsMediaEditor editor;
        bRefused = !editor.Open(strPath);
        if (!bRefused)
            strCodec = editor.GetVideoCodec();
    });
    return !bRefused;
}

void MeasureFormat(const CMediaType& type, SFileMeasurements& file)
{
    if (const auto* pVideo = type.GetFormat<VIDEOINFOHEADER>(FORMAT_VideoInfo)) {
        file.nWidth = pVideo->bmiHeader.biWidth;
        // A negative height marks a bitmap stored from the top down. It is widened first because
        // the lowest 32-bit value has no positive counterpart in 32 bits.
        file.nHeight = static_cast<long>(std::abs(LONGLONG{pVideo->bmiHeader.biHeight}));
        file.video.nBitrate = static_cast<long>(pVideo->dwBitRate);
    } else if (const auto* pAudio = type.GetFormat<WAVEFORMATEX>(FORMAT_WaveFormatEx)) {
        // A format that does not state its rate has it by the sample; without a channel count it stays unknown.
        const DWORD nStated = pAudio->nAvgBytesPerSec * 8;
        // For 16 bits, 44100 samples per second and 2 channels this gives 1411200 bits per second.
        const DWORD nBySample = DWORD{pAudio->wBitsPerSample} * pAudio->nSamplesPerSec * pAudio->nChannels;
        file.audio.nBitrate = static_cast<long>(nStated ? nStated : nBySample);
        file.nSamplingRate = static_cast<long>(pAudio->nSamplesPerSec);
    }
}

// Every video and audio stream is counted, and the first of each kind is measured.
void MeasureCurrentStream(const CComPtr<IMediaDet>& pDetector, const CMediaType& type, SFileMeasurements& file)
{
    const bool bVideo = type.majortype == MEDIATYPE_Video;
    if (!bVideo && type.majortype != MEDIATYPE_Audio)
        return;
    SStreamMeasurements& kind = bVideo ? file.video : file.audio;
    ++kind.nStreams;
    // The exchange sets the flag and returns its former value, so a later stream of the same kind
    // leaves here, already counted but not measured.
    if (std::exchange(kind.bFound, true))
        return;
    // The detector answers for the stream that MeasureStreams has just made current.
    if (bVideo)
        pDetector->get_FrameRate(&file.fFramerate);
    pDetector->get_StreamLength(&kind.fSeconds);
    MeasureFormat(type, file);
}

bool MeasureStreams(const CComPtr<IMediaDet>& pDetector, SFileMeasurements& file)
{
    long nStreams = 0;
    if (FAILED(pDetector->get_OutputStreams(&nStreams)))
        return false;
    for (long i = 0; i < nStreams; ++i) {
        CMediaType type;
        // A single stream that cannot be read gives up the whole route, so no partial counts reach
        // the description.
        if (FAILED(pDetector->put_CurrentStream(i)) || FAILED(pDetector->get_StreamMediaType(&type)))
            return false;
        MeasureCurrentStream(pDetector, type, file);
    }
    return true;
}

} // namespace

CComPtr<IQItem> CQTranscodeUtils::GetFileInfoUsingMediaDetector(const std::wstring& strPath)
{
    return kSource.Traced(L"GetFileInfoUsingMediaDetector", [&](const CKFrame& frame) -> CComPtr<IQItem> {
        const CQMediaItem item(GetFileInfoGeneric(strPath));
        const SCodecVendorProbe probe = ProbeCodecVendor();
        // CQTranscoder::Init reads this name and can then do without a probe of its own. An empty
        // result does not wipe out a name found earlier.
        if (!probe.strVendor.empty())
            g_strCodecName.Set(probe.strVendor);
        const auto pDetector = CKCOMUtils::CreateObject(CLSID_MediaDet, nullptr, CLSCTX_INPROC_SERVER).As<IMediaDet>();
        const std::wstring strExtension = CKFileUtilities::GetFileExtension(strPath);

        SFileMeasurements file;
        bool bSourceSet = false;
        // If the vendor's source cannot be loaded or is refused, the flag stays false and the
        // detector gets the file name below.
        frame.Try([&] {
            const auto pSource = IsForVendorSource(strExtension) ? LoadVendorMP4Source(frame, strPath) : nullptr;
            if (!pSource)
                return;
            frame.Check(pDetector->put_Filter(pSource));
            // Set before the codec names are read, so that a failure there does not make the
            // detector open the file a second time.
            bSourceSet = true;
            file.video.strCodec = GetCodecString(strPath, true);
            file.audio.strCodec = GetCodecString(strPath, false);
        });
        // The editor runs for .wmv alone, and a file that it refuses is not offered to the
        // detector.
        if (EqualsNoCase(strExtension, L".wmv") && !ReadWindowsMediaCodec(frame, strPath, file.video.strCodec))
            return nullptr;
        if (!bSourceSet && FAILED(pDetector->put_Filename(_bstr_t(strPath.c_str()))))
            return nullptr;

        if (!MeasureStreams(pDetector, file))
            return nullptr;
        if (!file.video.bFound && std::ranges::count(kProgramStreamTypes, item.GetText(kPropertyItemType, METADATA_NS)))
            return nullptr;
        return CompleteDescription(item, file);
    });
}
