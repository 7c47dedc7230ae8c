// What other threads may ask of the transcoder while a job runs: the control requests and the queries.
#include "qtranscoder/QTranscoderObj.h"

#include "platform/WideString.h"
#include "qtranscoder/QTranscodeUtils.h"

#include <optional>

namespace {

// A row serves both queries: the MIME type is either returned as it stands or turned into a file
// extension.
struct SOutputFormatMimeType {
    EQTranscodeOutFormat eFormat;
    const wchar_t* pszMIMEType;
};

// A format without a row has no answer to either query, so a new output format needs a row here as
// well as a case in Prepare.
constexpr SOutputFormatMimeType OutputFormatMimeTypes[] = {
    {EQTranscodeOutFormat_MPEG4_QCIF_15_192, L"video/mp4"},
    {EQTranscodeOutFormat_MPEG4_QVGA_15_384, L"video/mp4"},
    {EQTranscodeOutFormat_MPEG4_QVGA_15_384_AVC, L"video/mp4"},
    {EQTranscodeOutFormat_MPEG4_QVGA_30_768_AVC, L"video/mp4"},
    {EQTranscodeOutFormat_MPEG4_VGA_15_960_AVC, L"video/mp4"},
    {EQTranscodeOutFormat_MPEG4, L"video/mp4"},
    {EQTranscodeOutFormat_MPEG4_AVC, L"video/mp4"},
    {EQTranscodeOutFormat_AAC, L"audio/mp4"},
    {EQTranscodeOutFormat_AAC_64, L"audio/mp4"},
    {EQTranscodeOutFormat_AAC_128, L"audio/mp4"},
    {EQTranscodeOutFormat_AAC_192, L"audio/mp4"},
    {EQTranscodeOutFormat_JPG, L"image/jpeg"},
    {EQTranscodeOutFormat_BMP, L"image/bmp"},
    {EQTranscodeOutFormat_PNG, L"image/png"},
    {EQTranscodeOutFormat_GIF, L"image/gif"},
};

// Empty when there is no answer.
std::wstring LookUpFormatInfo(LONG eOutputFormat, LONG eFormatInfo)
{
    // Each format has one row, so the first match decides. For EQTranscodeOutFormat_AAC_64 the
    // media type is "audio/mp4", and the suggested extension is whatever CQTranscodeUtils derives
    // from that string.
    for (const auto& [eFormat, pszMIMEType] : OutputFormatMimeTypes) {
        if (eFormat != eOutputFormat)
            continue;
        if (eFormatInfo == EQTranscodeFormatInfo_SuggestedExtension)
            return CQTranscodeUtils::GetExtensionFromMIMEType(pszMIMEType);
        if (eFormatInfo == EQTranscodeFormatInfo_MimeMediaType)
            return pszMIMEType;
    }
    // Reached for an unlisted format, and also for a listed one when eFormatInfo is neither of the
    // two known kinds.
    return {};
}

} // namespace

STDMETHODIMP CQTranscoder::Pause(VARIANT_BOOL* pbRetVal)
{
    return Method(L"Pause", [&](const CKFrame& frame) {
        frame.TraceEntry();
        Out(pbRetVal) = ToVariantBool(PauseImpl());
    });
}

STDMETHODIMP CQTranscoder::Continue(VARIANT_BOOL* pbRetVal)
{
    return Method(L"Continue", [&] { Out(pbRetVal) = ToVariantBool(ContinueImpl()); });
}

STDMETHODIMP CQTranscoder::Abort(VARIANT_BOOL* pbRetVal)
{
    return Method(L"Abort", [&] { Out(pbRetVal) = ToVariantBool(AbortImpl()); });
}

// The change is made under the busy lock, where the job can neither be polled nor end; its event is sent outside it.
template <class Change>
bool CQTranscoder::ChangeAndAnnounce(EQTranscodeEvent eEvent, Change&& change)
{
    // Declared ahead of the lock's block, so that it outlives the lock and still covers the
    // dispatch below. It is filled while the lock is held, which leaves no gap between the change
    // and the start of its announcement.
    std::optional<CQAnnouncement::CScope> announcing;
    {
        const CKLockHolder lock(&m_BusyLock);
        // A refused change sends no event, and the caller gets false.
        if (!change())
            return false;
        announcing.emplace(m_Announcement);
    }
    DispatchTranscodeEvent(eEvent, m_pItem);
    return true;
}

bool CQTranscoder::PauseImpl()
{
    const auto pause = [&] {
        if (!m_bRunning) // no job, an image job, or a graph that is being built or stopped
            return false;
        // Set before PauseGraph, which can wait 240 times 250 ms, a minute in all. Poll tests this
        // flag outside the lock and sends no progress while it is set.
        m_bPaused = true;
        if (PauseGraph())
            return true;
        RunGraph(); // left half-way to the pause, the graph would fail the next poll
        m_bPaused = false;
        return false;
    };
    return kSource.Traced(L"PauseImpl", [&] { return ChangeAndAnnounce(EQTranscodeEvent_Paused, pause); });
}

bool CQTranscoder::ContinueImpl()
{
    const auto resume = [&] {
        // The flag is cleared only after the graph runs again, so a failed attempt leaves the job
        // paused and Continue can be called once more.
        if (!m_bPaused || FAILED(RunGraph()))
            return false;
        m_bPaused = false;
        return true;
    };
    return kSource.Traced(L"ContinueImpl", [&] { return ChangeAndAnnounce(EQTranscodeEvent_Continued, resume); });
}

bool CQTranscoder::AbortImpl()
{
    // Only leaves a request: ReadEndCode finds the flag at its next poll, normally within a
    // second, and ends the run with EC_USERABORT. No event is sent here. A paused job can be
    // aborted too, since it is still polled.
    return kSource.Traced(L"AbortImpl", [&] {
        const CKLockHolder lock(&m_BusyLock);
        // An image job is never polled, so nothing would notice the flag. Once m_bEnding is set
        // the end code is already decided, and an accepted request would have no effect.
        if (!IsBusy() || IsImageJob() || m_bEnding)
            return false;
        m_bAbort = true;
        return true;
    });
}

STDMETHODIMP CQTranscoder::GetState(LONG* pnRetVal)
{
    // A paused job keeps m_bRunning set, so the pause has to be tested first, or it would be
    // reported as running.
    return Method(L"GetState", [&](const CKFrame& frame) {
        frame.TraceEntry();
        if (!IsInitialised())
            Out(pnRetVal) = EQTranscodeState_Uninitialized;
        else if (m_bPaused)
            Out(pnRetVal) = EQTranscodeState_Paused;
        else
            Out(pnRetVal) = m_bRunning ? EQTranscodeState_Running : EQTranscodeState_Idle;
    });
}

STDMETHODIMP CQTranscoder::GetInputFileInfo(BSTR strFilePath, IQItem** ppiRetVal)
{
    return Method(L"GetInputFileInfo", [&](const CKFrame& frame) {
        frame.TraceEntry();
        CComPtr<IQItem> pInfo = CQTranscodeUtils::GetFileInfo(ToString(strFilePath));
        // Detach passes the reference to the caller. It comes last, so that pInfo still releases
        // the item if an earlier step throws.
        IQItem*& pResult = Out(ppiRetVal);
        pResult = pInfo.Detach();
    });
}

STDMETHODIMP CQTranscoder::GetOutputFormatInfo(LONG eOutputFormat, LONG eFormatInfo, VARIANT* pvarInfo)
{
    return Method(L"GetOutputFormatInfo", [&](const CKFrame& frame) {
        frame.TraceEntry();
        VARIANT& varResult = Out(pvarInfo);
        const std::wstring strInfo = LookUpFormatInfo(eOutputFormat, eFormatInfo);
        // No answer becomes an empty variant, not an empty string. Detach hands the string to the
        // caller; otherwise the temporary would free it at the end of this statement.
        varResult = (strInfo.empty() ? _variant_t() : _variant_t(strInfo.c_str())).Detach();
    });
}
