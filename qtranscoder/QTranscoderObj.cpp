// The transcoder's job: taking it, trying it, and its road from Started to the closing event.
#include "qtranscoder/QTranscoderObj.h"

#include "foundation/KCOMUtilities.h"
#include "foundation/KFileUtilities.h"
#include "platform/WideString.h"
#include "qtranscoder/QCodecVendor.h"
#include "qtranscoder/QTranscodeErrors.h"

namespace {

// Runs one job at a time on the thread that calls Transcode: BeginJob checks the item and marks
// the transcoder busy, RunJob prepares and executes the graph and moves the result into place, and
// EndJob releases the graph and makes the transcoder idle again. Only then is the closing event
// sent, with a copy of the item taken at the start. Init must have come first. The busy flag is
// tested and changed under the busy lock, which keeps Init, IsSupported and a second Transcode
// away from a job under way.
CComPtr<IQTranscodeItemInt> CreateItem()
{
    return CKCOMUtils::CreateObject(CLSID_QTranscodeItem, L"QTranscoderLib::QTranscodeItem", CLSCTX_ALL)
        .As<IQTranscodeItemInt>();
}

void CheckInputExists(const CComPtr<IQTranscodeItemInt>& pItem)
{
    CKFileUtilities::CheckFileExists(ToString(pItem.Read(&IQTranscodeItemInt::get_InFile)));
}

void MoveResultIntoPlace(const CComPtr<IQTranscodeItemInt>& pItem)
{
    const std::wstring strWorkTarget = ToString(pItem.Read(&IQTranscodeItemInt::GetWorkTarget));
    const std::wstring strOutFile = ToString(pItem.Read(&IQTranscodeItemInt::get_OutFile));
    CKFileUtilities::CheckFileExists(strWorkTarget); // a run that wrote nothing has failed
    // An output name without a directory gives an empty path, and there is nothing to create.
    if (const std::wstring strDirectory = CKFileUtilities::GetPathFromFilename(strOutFile); !strDirectory.empty())
        CKFileUtilities::BuildDirectory(strDirectory);
    CKFileUtilities::MoveFileW(strWorkTarget, strOutFile, false);
}

} // namespace

HRESULT CQTranscoder::InternalQueryInterface(REFIID riid, void** ppv)
{
    return QueryAmong<IQTranscoder, IDispatch, ISupportErrorInfo, IConnectionPointContainer>(this, riid, ppv);
}

void CQTranscoder::FinalRelease()
{
    kSource.Frame(L"FinalRelease").Shield([&] { Clear(); });
}

// Runs only when no call on the object can be under way, and so takes no lock.
void CQTranscoder::Clear()
{
    kSource.Guard(L"Clear", [&] {
        m_bRunning = false;
        m_bBusy = false;
        m_bPaused = false;
        m_bAbort = false;
        // The graph is stopped while it still exists, and released after that.
        StopGraph();
        ReleaseGraph();
        m_pItem.Reset();
    });
}

bool CQTranscoder::IsBusy()
{
    return kSource.Guard(L"IsBusy", [&] {
        // Init, IsSupportedImpl and BeginJob already hold this lock when they get here through
        // RequireIdle, so it has to admit the same thread again.
        const CKLockHolder lock(&m_BusyLock);
        return m_bBusy;
    });
}

void CQTranscoder::SetBusy(bool bBusy)
{
    kSource.Guard(L"SetBusy", [&] {
        const CKLockHolder lock(&m_BusyLock);
        m_bBusy = bBusy;
    });
}

bool CQTranscoder::IsInitialised() const
{
    // The pointer is tested first, because before the first Init there is no item to ask.
    return m_pItem && m_pItem.Read(&IQTranscodeItemInt::IsInited) != VARIANT_FALSE;
}

bool CQTranscoder::IsImageJob() const
{
    return m_pItem.Read(&IQTranscodeItemInt::GetOutType) == EQTranscodeOutType_Image;
}

void CQTranscoder::RequireIdle(const CKFrame& frame, SKLine line)
{
    if (IsBusy())
        throw frame.Error(GetBusyText(), EQError_Busy, line);
}

void CQTranscoder::RequireInitialised(const CKFrame& frame, SKLine line) const
{
    if (!IsInitialised())
        throw frame.Error(GetNotInitialisedText(), EQError_NotInitialised, line);
}

STDMETHODIMP CQTranscoder::Init(IQTranscodeItem* piTCItem)
{
    return Method(L"Init", [&](const CKFrame& frame) {
        frame.TraceEntry();
        const CKLockHolder lock(&m_BusyLock); // no job may start on a half-copied item
        RequireIdle(frame);

        // The name may be known from describing a file with the Media Detector. The codec is
        // probed only if it is not.
        m_strCodecName = g_strCodecName.Get();
        if (m_strCodecName.empty())
            m_strCodecName = GetCodecName();
        if (!m_pItem)
            m_pItem = CreateItem();
        m_pItem.Check(m_pItem->Copy(piTCItem));
    });
}

std::wstring CQTranscoder::GetCodecName()
{
    kSource.Frame(L"GetCodecName").TraceEntry();
    return ProbeCodecVendor().strVendor;
}

STDMETHODIMP CQTranscoder::GetItem(IQTranscodeItem** ppiRetVal)
{
    return Method(L"GetItem", [&](const CKFrame& frame) {
        frame.TraceEntry();
        // Before the first Init the host gets null. Otherwise the copy is complete before the
        // host's pointer is written, and Detach passes its reference on to the host.
        auto pCopy = m_pItem ? CopyItem().As<IQTranscodeItem>() : nullptr;
        IQTranscodeItem*& pResult = Out(ppiRetVal);
        pResult = pCopy.Detach();
    });
}

CQTranscoder::CItemPtr CQTranscoder::CopyItem() const
{
    CItemPtr pCopy = CreateItem();
    pCopy.Check(pCopy->Copy(m_pItem.As<IQTranscodeItem>()));
    return pCopy;
}

STDMETHODIMP CQTranscoder::IsSupported(VARIANT_BOOL* pbRetVal)
{
    return Method(L"IsSupported", [&] { Out(pbRetVal) = ToVariantBool(IsSupportedImpl()); });
}

bool CQTranscoder::IsSupportedImpl()
{
    return kSource.Traced(L"IsSupportedImpl", [&](const CKFrame& frame) {
        const CKLockHolder lock(&m_BusyLock); // no job may start while the trial graph exists
        RequireIdle(frame);
        RequireInitialised(frame);
        CheckInputExists(m_pItem);

        // The trial builds the same graph as a real job but does not execute it. The graph is
        // released whether the trial succeeds, is declined or throws, so none is left over for the
        // next job.
        const auto tryOut = [&] {
            const bool bSupported = Prepare();
            ReleaseGraph();
            return bSupported;
        };
        return frame.Annotated(tryOut, [&](const CKException&) { ReleaseGraph(); });
    });
}

STDMETHODIMP CQTranscoder::Transcode(VARIANT varLowPriority, LONG* pnRetVal)
{
    // Transcode goes without the object lock because it lasts as long as the job. Holding the lock
    // would keep Pause, Continue and Abort waiting until the job was over.
    return UnlockedMethod(L"Transcode", [&] {
        // The type is not looked at, so an omitted argument (DISP_E_PARAMNOTFOUND) asks for low priority too.
        Out(pnRetVal) = TranscodeImpl(varLowPriority.iVal != 0);
    });
}

LONG CQTranscoder::TranscodeImpl(bool bLowPriority)
{
    return kSource.Traced(L"TranscodeImpl", [&](const CKFrame& frame) {
        // Stands outside the guarded part on purpose. If the transcoder is busy, this call must
        // neither end the other job nor send an event for it.
        const CItemPtr pJob = BeginJob(frame);
        const auto run = [&] {
            // The item can be passed without a copy here, since Init is refused while the
            // transcoder is busy.
            DispatchTranscodeEvent(EQTranscodeEvent_Started, m_pItem);
            const LONG nResult = RunJob(bLowPriority);
            EndJob();
            return nResult;
        };
        const LONG nResult = frame.Annotated(run, [&](const CKException& exception) {
            // Ends the job before the error event, in the same order as on the regular way out.
            EndJob();
            DispatchErrorEvent(pJob, exception.ToXML());
        });

        // Any other result, such as NotSupported, is reported as an error without a description.
        if (nResult == EQTranscodeResult_Completed)
            DispatchTranscodeEvent(EQTranscodeEvent_Completed, pJob);
        else if (nResult == EQTranscodeResult_Aborted)
            DispatchTranscodeEvent(EQTranscodeEvent_Aborted, pJob);
        else
            DispatchErrorEvent(pJob, L"");
        return nResult;
    });
}

// Checks the job and marks the transcoder busy, as one step. Returns a copy of the job for the closing event: that is
// sent when the transcoder is idle again, and another thread's Init may already have replaced the job.
CQTranscoder::CItemPtr CQTranscoder::BeginJob(const CKFrame& frame)
{
    const CKLockHolder lock(&m_BusyLock);
    RequireInitialised(frame);
    CheckInputExists(m_pItem);
    RequireIdle(frame);

    // Copied before any flag changes, so a failed copy leaves the transcoder idle.
    CItemPtr pJob = CopyItem();
    // Requests left from an earlier job are dropped under the lock, before the transcoder counts
    // as busy, so they cannot affect the new one.
    m_bPaused = false;
    m_bAbort = false;
    m_bEnding = false;
    m_Announcement.NoteJobThread();
    SetBusy(true);
    return pJob;
}

LONG CQTranscoder::RunJob(bool bLowPriority)
{
    if (!Prepare())
        return EQTranscodeResult_NotSupported;
    // An abort may have arrived during the preparation, in which case the graph is not started at
    // all.
    if (m_bAbort)
        return EQTranscodeResult_Aborted;

    const LONG nResult = Execute(bLowPriority);
    // Only a completed run reaches the output file. After an abort or an error the move is left
    // out and the output file is not touched.
    if (nResult == EQTranscodeResult_Completed)
        MoveResultIntoPlace(m_pItem);
    return nResult;
}

void CQTranscoder::EndJob()
{
    // The busy flag is cleared last. Until then no other thread can start a job or a trial whose
    // graph would get in the way of this release.
    ReleaseGraph();
    m_Announcement.AwaitEnd();
    SetBusy(false);
}
