// The transcoder: the COM object through which a host runs one job at a time, on the host's own thread, while other
// threads pause, continue, abort and query it.
#pragma once

#include "QEvent/QEventDispatcher.h"
#include "QTranscoder.h"
#include "foundation/KFrame.h"
#include "foundation/KLock.h"
#include "platform/ComObject.h"
#include "platform/DirectShow.h"
#include "platform/Dispatch.h"
#include "qtranscoder/QAnnouncement.h"

#include <atomic>
#include <string>

class CCallbackSlot;
struct SProgressSources;

class CQTranscoder : public CComObjectRoot,
                     public CComCoClass<CQTranscoder, &CLSID_QTranscoder>,
                     public ISupportErrorInfoImpl<&IID_IQTranscoder>,
                     public IDispatchImpl<IQTranscoder, &IID_IQTranscoder, &LIBID_QTranscoderLib, 1, 0>,
                     public CQEventDispatcher<CQTranscoder> {
public:
    // How the event dispatcher's error records name it.
    static constexpr const wchar_t* kEventDispatcherName = L"CQEventDispatcher<class CQTranscoder>";

    CQTranscoder() : CQEventDispatcher(GetRootLock()) {}

    STDMETHODIMP Init(IQTranscodeItem* piTCItem) override;
    STDMETHODIMP GetItem(IQTranscodeItem** ppiRetVal) override;
    STDMETHODIMP IsSupported(VARIANT_BOOL* pbRetVal) override;
    STDMETHODIMP Transcode(VARIANT varLowPriority, LONG* pnRetVal) override;
    STDMETHODIMP Pause(VARIANT_BOOL* pbRetVal) override;
    STDMETHODIMP Continue(VARIANT_BOOL* pbRetVal) override;
    STDMETHODIMP Abort(VARIANT_BOOL* pbRetVal) override;
    STDMETHODIMP GetState(LONG* pnRetVal) override;
    STDMETHODIMP GetInputFileInfo(BSTR strFilePath, IQItem** ppiRetVal) override;
    STDMETHODIMP GetOutputFormatInfo(LONG eOutputFormat, LONG eFormatInfo, VARIANT* pvarInfo) override;

protected:
    HRESULT InternalQueryInterface(REFIID riid, void** ppv);
    void FinalRelease();

private:
    using CItemPtr = CComPtr<IQTranscodeItemInt>;

    // The class is spread over several files, which error records name as one.
    static constexpr CKSource kSource{L".\\QTranscoderObj", L"CQTranscoder"};

    static const wchar_t* GetBusyText() { return L"Transcoder is busy."; }
    static const wchar_t* GetNotInitialisedText() { return L"Transcoder is not initialised."; }
    static const wchar_t* GetGraphExecutionErrorText() { return L"Error during graph execution."; }
    static const wchar_t* GetSharingViolationText() { return L"Sharing violation."; }
    static const wchar_t* GetUnknownEndcodeText() { return L"Unknown endcode from the filter graph."; }

    // A method's body at the COM boundary.
    template <class Body>
    static HRESULT UnlockedMethod(const wchar_t* pszName, Body&& body, SKLine line = {})
    {
        return kSource.Frame(pszName).ComMethod(GetObjectCLSID(), IID_IQTranscoder, body, line);
    }

    // The frame of every public method but Transcode: the object lock, then the COM boundary.
    template <class Body>
    HRESULT Method(const wchar_t* pszName, Body&& body, SKLine line = {})
    {
        if (m_Announcement.IsFromListener())
            return UnlockedMethod(pszName, body, line); // the thread that waits for the listener holds the lock for it
        const CKLockHolder lock(&m_ObjectLock);
        return UnlockedMethod(pszName, body, line);
    }

    // The job and its road: QTranscoderObj.cpp
    bool IsBusy();
    void SetBusy(bool bBusy);
    bool IsInitialised() const;
    bool IsImageJob() const;
    void RequireIdle(const CKFrame& frame, SKLine line = {});
    void RequireInitialised(const CKFrame& frame, SKLine line = {}) const;
    static std::wstring GetCodecName();
    CItemPtr CopyItem() const;
    bool IsSupportedImpl();
    LONG TranscodeImpl(bool bLowPriority);
    CItemPtr BeginJob(const CKFrame& frame);
    LONG RunJob(bool bLowPriority);
    void EndJob();
    void Clear();

    // Requests from other threads: QTranscoderObjControl.cpp
    bool PauseImpl();
    bool ContinueImpl();
    bool AbortImpl();
    template <class Change>
    bool ChangeAndAnnounce(EQTranscodeEvent eEvent, Change&& change);

    // Events: QTranscoderObjEvents.cpp
    void DispatchTranscodeEvent(EQTranscodeEvent eEvent, const CItemPtr& pItem);
    void DispatchErrorEvent(const CItemPtr& pItem, const std::wstring& strDescription);
    void DispatchProgressEvent(LONGLONG nDone, LONGLONG nTotal, const CItemPtr& pItem);

    // Preparation: QTranscoderObjPrepare.cpp
    bool Prepare();
    void CreateGraph();
    void ReleaseGraph();
    bool BuildMP4Graph();
    bool BuildAACGraph();
    bool BuildIMGGraph();

    // Execution: QTranscoderObjExecute.cpp
    LONG Execute(bool bLowPriority);
    static LONGLONG GetDuration(const CComPtr<IMediaSeeking>& pSeeking, const std::wstring& strInFile);
    void AttachSampleCallbacks(SProgressSources& sources);
    static void ClearSampleCallbacks(SProgressSources& sources);
    void StartGraph(const CKFrame& frame);
    LONG Poll(const CComPtr<IMediaEvent>& pEvent, const SProgressSources& sources);
    LONG ReadEndCode(const CComPtr<IMediaEvent>& pEvent);
    void CloseToRequests();
    void EndRun(SProgressSources& sources);
    LONG Conclude(const CKFrame& frame, LONG nEndCode, LONGLONG nDuration);

    // The graph's controls: QTranscoderObjGraph.cpp
    HRESULT RunGraph();
    bool PauseGraph();
    bool StopGraph();
    bool SetSampleCallback(REFCLSID clsid, CCallbackSlot& slot);
    static void ClearSampleCallback(CCallbackSlot& slot);

    // Image jobs: QTranscoderObjImage.cpp
    static LONG HandleImage(const CItemPtr& pItem);

    // The object lock is taken before the busy lock, and never by Transcode.
    CKCOMLock m_ObjectLock;
    // The job's own thread makes, starts, stops and releases the graph. Other threads touch it only under the busy
    // lock, and only while m_bRunning is set.
    CComPtr<IGraphBuilder> m_pGraph;
    // Init changes these two under the busy lock, while no job is under way.
    std::wstring m_strCodecName;
    CItemPtr m_pItem;
    bool m_bBusy = false;
    // The run's outcome is decided: an abort would come too late.
    bool m_bEnding = false;
    // Guards those two and makes each test and change of the flags one step. No event is sent under it.
    CKMutexLock m_BusyLock;
    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bPaused{false};
    std::atomic<bool> m_bAbort{false};
    CQAnnouncement m_Announcement;
};
