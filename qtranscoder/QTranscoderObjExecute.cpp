// Running a prepared job: the graph is started, polled once a second until it ends, and stopped.
#include "qtranscoder/QTranscoderObj.h"

#include "foundation/KCOMUtilities.h"
#include "platform/WideString.h"
#include "qtranscoder/QCodecVendor.h"
#include "qtranscoder/QTranscodeErrors.h"
#include "qtranscoder/QTranscodeGraphUtils.h"
#include "qtranscoder/QTranscodeProgress.h"

#include <qedit.h>

#include <algorithm>

namespace {

constexpr DWORD kPollPeriodMs = 1000;
constexpr LONG kNotEnded = 0;

// Gives the calling thread the idle priority for a scope, if asked to.
class CLowPriority {
public:
    explicit CLowPriority(bool bWanted) : m_nSaved(bWanted ? GetThreadPriority(GetCurrentThread()) : kNothingSaved)
    {
        if (m_nSaved != kNothingSaved)
            SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
    }
    CLowPriority(const CLowPriority&) = delete;
    CLowPriority& operator=(const CLowPriority&) = delete;
    ~CLowPriority()
    {
        if (m_nSaved != kNothingSaved)
            SetThreadPriority(GetCurrentThread(), m_nSaved);
    }

private:
    static constexpr int kNothingSaved = THREAD_PRIORITY_ERROR_RETURN;

    int m_nSaved;
};

// The longest stream that the Media Detector finds in a file, in milliseconds.
LONGLONG DetectDuration(const std::wstring& strFile)
{
    const auto pDetector = CKCOMUtils::CreateObject(CLSID_MediaDet, nullptr, CLSCTX_INPROC_SERVER).As<IMediaDet>();
    LONG nStreams = 0;
    if (FAILED(pDetector->put_Filename(_bstr_t(strFile.c_str()))) || FAILED(pDetector->get_OutputStreams(&nStreams)))
        return 0;

    double fLongest = 0;
    for (LONG nStream = 0; nStream < nStreams; ++nStream) {
        double fSeconds = 0;
        if (SUCCEEDED(pDetector->put_CurrentStream(nStream)) && SUCCEEDED(pDetector->get_StreamLength(&fSeconds)))
            fLongest = std::max(fLongest, fSeconds);
    }
    return static_cast<LONGLONG>(fLongest * 1000.0);
}

LONG AskForEndCode(const CComPtr<IMediaEvent>& pEvent, bool bPaused)
{
    if (!pEvent)
        return EC_ERRORABORT;
    LONG nEndCode = kNotEnded;
    const HRESULT hr = pEvent->WaitForCompletion(0, &nEndCode);
    if (SUCCEEDED(hr))
        return nEndCode;
    return hr == E_ABORT || (hr == VFW_E_WRONG_STATE && bPaused) ? kNotEnded : EC_ERRORABORT;
}

} // namespace

LONG CQTranscoder::Execute(bool bLowPriority)
{
    return kSource.Traced(L"Execute", [&](const CKFrame& frame) {
        RequireInitialised(frame);
        if (IsImageJob())
            return HandleImage(m_pItem);

        const auto pEvent = m_pGraph.As<IMediaEvent>();
        SProgressSources sources;
        sources.pGraphSeeking = m_pGraph.As<IMediaSeeking>();
        sources.nDuration = GetDuration(sources.pGraphSeeking, ToString(m_pItem.Read(&IQTranscodeItemInt::get_InFile)));
        AttachSampleCallbacks(sources);

        bool bEnded = false;
        const auto endOnce = [&] {
            if (!std::exchange(bEnded, true))
                EndRun(sources);
        };
        const auto poll = [&] {
            const CLowPriority priority(bLowPriority);
            StartGraph(frame);
            return Poll(pEvent, sources);
        };
        const auto run = [&] {
            const LONG nEndCode = poll();
            endOnce();
            return Conclude(frame, nEndCode, sources.nDuration);
        };
        return frame.Annotated(run, [&](const CKException&) { endOnce(); });
    });
}

// In milliseconds; 0 if neither the graph nor the Media Detector can tell.
LONGLONG CQTranscoder::GetDuration(const CComPtr<IMediaSeeking>& pSeeking, const std::wstring& strInFile)
{
    return kSource.Traced(L"GetDuration", [&](const CKFrame& frame) {
        if (REFERENCE_TIME nTime = 0; pSeeking && SUCCEEDED(pSeeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME))
                                      && SUCCEEDED(pSeeking->GetDuration(&nTime)))
            return ToMilliseconds(nTime);

        LONGLONG nDuration = 0;
        frame.Try([&] { nDuration = DetectDuration(strInFile); });
        return nDuration;
    });
}

// Where a dicas multiplexer cannot tell its position: callbacks in both encoders, else one in the multiplexer.
void CQTranscoder::AttachSampleCallbacks(SProgressSources& sources)
{
    if (!EqualsNoCase(m_strCodecName, kVendorDicas))
        return;
    sources.pMultiplexerSeeking =
        CQTranscodeGraphUtils::GetFilter(m_pGraph, CLSID_DicasMultiplexer).As<IMediaSeeking>();
    if (sources.pMultiplexerSeeking || sources.nDuration <= 0)
        return;

    if (SetSampleCallback(CLSID_DicasAudioEncoder, sources.audio)) {
        if (SetSampleCallback(CLSID_DicasMPEG4VideoEncoder, sources.video)
            || SetSampleCallback(CLSID_DicasH264Encoder, sources.video))
            return;
        ClearSampleCallback(sources.audio);
    }
    if (!SetSampleCallback(CLSID_DicasMultiplexer, sources.multiplexer))
        ClearSampleCallbacks(sources);
}

void CQTranscoder::ClearSampleCallbacks(SProgressSources& sources)
{
    for (CCallbackSlot* pSlot : {&sources.multiplexer, &sources.audio, &sources.video})
        ClearSampleCallback(*pSlot);
}

void CQTranscoder::StartGraph(const CKFrame& frame)
{
    const HRESULT hr = RunGraph();
    if (hr == HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION))
        throw frame.Error(GetSharingViolationText(), EQError_SharingViolation)
            .With(L"File", ToString(m_pItem.Read(&IQTranscodeItemInt::get_OutFile)));
    frame.Check(hr);
    m_bRunning = true;
}

// Returns the event code with which the run ended.
LONG CQTranscoder::Poll(const CComPtr<IMediaEvent>& pEvent, const SProgressSources& sources)
{
    while (m_bRunning) {
        if (const LONG nEndCode = ReadEndCode(pEvent); nEndCode != kNotEnded)
            return nEndCode;
        if (!m_bPaused && sources.nDuration > 0)
            DispatchProgressEvent(sources.GetPosition(), sources.nDuration, m_pItem);
        Sleep(kPollPeriodMs);
    }
    return EC_USERABORT;
}

// Under the lock, the graph's answer and the flags belong together, and no request is accepted only to be passed over.
LONG CQTranscoder::ReadEndCode(const CComPtr<IMediaEvent>& pEvent)
{
    const CKLockHolder lock(&m_BusyLock);
    const LONG nEndCode = m_bAbort ? EC_USERABORT : AskForEndCode(pEvent, m_bPaused);
    if (nEndCode != kNotEnded)
        CloseToRequests();
    return nEndCode;
}

// From here on the graph is this thread's alone.
void CQTranscoder::CloseToRequests()
{
    const CKLockHolder lock(&m_BusyLock);
    m_bEnding = true;
    m_bRunning = false;
    m_bPaused = false;
}

// The filters call the callbacks until the graph has stopped. Even a failed start may have set some of them going.
void CQTranscoder::EndRun(SProgressSources& sources)
{
    CloseToRequests();
    StopGraph();
    if (EqualsNoCase(m_strCodecName, kVendorDicas))
        ClearSampleCallbacks(sources);
}

LONG CQTranscoder::Conclude(const CKFrame& frame, LONG nEndCode, LONGLONG nDuration)
{
    switch (nEndCode) {
    case EC_COMPLETE:
        DispatchProgressEvent(nDuration, nDuration, m_pItem);
        return EQTranscodeResult_Completed;
    case EC_USERABORT:
        return EQTranscodeResult_Aborted;
    case EC_ERRORABORT:
        throw frame.Error(GetGraphExecutionErrorText(), EQError_GraphExecution);
    default:
        throw frame.Error(GetUnknownEndcodeText(), EQError_UnknownEndcode).With(L"Code", std::to_wstring(nEndCode));
    }
}
