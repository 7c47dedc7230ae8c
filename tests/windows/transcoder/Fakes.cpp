/*
 * Stands in for the DirectShow classes that a transcoding job creates: the filter graph, its
 * filters and the media detector. CFakeDirectShow holds a class factory for each, and the objects
 * they make keep referring to it, so it has to outlive them. Graph and filters answer from one
 * script, read anew at each call, so a test can change their behaviour in the middle of a job.
 * What they are asked to do goes through Note, which records the call and then runs the test's
 * hook on the calling thread, before the fake returns.
 */
#include "tests/windows/transcoder/Fakes.h"

#include "qtranscoder/external/Aricent.h"
#include "qtranscoder/external/Dicas.h"
#include "standins/filter/Filter.h"
#include "standins/wine/FilterGraph.h"
#include "tests/windows/support/Files.h"
#include "tests/windows/transcoder/CallbackVtable.h"

#include <dmodshow.h>
#include <gtest/gtest.h>
#include <qedit.h>

// For methods that an interface demands but the fakes do not simulate. Output arguments are left
// untouched.
#define UNUSED_METHOD(Name, ...)                                                                                       \
    STDMETHODIMP Name(__VA_ARGS__) override                                                                            \
    {                                                                                                                  \
        return E_NOTIMPL;                                                                                              \
    }

namespace {

// Takes any media type, so that a connection never fails over the format.
class CFakeInput : public CInputPin {
public:
    using CInputPin::CInputPin;
    bool Accepts(const CMediaType&) override { return true; }
};

class CFakeOutput : public COutputPin {
public:
    using COutputPin::COutputPin;
    // One fixed type for every role, video included; it only has to give the pins something to
    // agree on.
    std::vector<CMediaType> Offers() override { return {CMediaType(MEDIATYPE_Audio, MEDIASUBTYPE_PCM)}; }
};

// One class plays every filter. The role picks the script's sample time and the names in the
// recorded calls, and the script decides which interfaces can be seen.
class CFakeFilter : public CFilter,
                    public IFileSourceFilter,
                    public IFileSinkFilter,
                    public IDMOWrapperFilter,
                    public IPropertyBag,
                    public IMpegableDeliver,
                    public CSeeking {
public:
    CFakeFilter(CFakeDirectShow* pFakes, std::string strRole)
        : CFilter(CLSID_NULL), m_Fakes(*pFakes), m_Script(pFakes->GetScript()), m_strRole(std::move(strRole))
    {
        AddPin<CFakeInput>(*this, L"In");
        AddPin<CFakeOutput>(*this, m_strRole == "multiplexer" ? L"Output" : L"Out");
    }

    HRESULT InternalQueryInterface(REFIID riid, void** ppv)
    {
        // The class implements all these interfaces, so those that the script leaves out have to
        // be refused before QueryAmong finds them. A multiplexer position of 0 still counts as
        // present, since the test is whether the optional holds a value.
        if ((riid == __uuidof(IDMOWrapperFilter) && m_Script.strVendor.empty())
            || (riid == IID_IMediaSeeking && !(m_strRole == "multiplexer" && m_Script.nMultiplexerPosition)))
            return E_NOINTERFACE;
        const HRESULT hr = QueryAmong<IFileSourceFilter, IFileSinkFilter, IDMOWrapperFilter, IPropertyBag,
                                      IMpegableDeliver, IMediaSeeking>(this, riid, ppv);
        return SUCCEEDED(hr) ? hr : CFilter::InternalQueryInterface(riid, ppv);
    }

    STDMETHODIMP Load(LPCOLESTR, const AM_MEDIA_TYPE*) override
    {
        m_Fakes.Note("Load");
        return m_Script.hrLoad;
    }

    STDMETHODIMP SetFileName(LPCOLESTR pszPath, const AM_MEDIA_TYPE*) override
    {
        // The result is written as soon as the path is set, not when the graph runs, so even a job
        // that is aborted later may have produced a file.
        if (m_Script.bWritesOutput)
            WriteFileBytes(pszPath, "result");
        return S_OK;
    }

    // Any other vendor name leaves the interface visible but makes its initialisation fail.
    STDMETHODIMP Init(REFCLSID, REFCLSID) override { return m_Script.strVendor == kVendorAricent ? S_OK : E_FAIL; }
    STDMETHODIMP Write(LPCOLESTR, VARIANT*) override { return S_OK; }

    // A role without a sample time refuses callbacks and notes nothing. Otherwise the one sample,
    // or the end of the stream for -1, is delivered before the call returns, through the raw
    // vtable as a foreign filter would do it. The pointer is not kept, so nothing arrives after
    // the detach.
    STDMETHODIMP SetDeliverCallback(CMpegableDeliverCB* pCallback) override
    {
        if (!m_Script.sampleTimes.contains(m_strRole))
            return E_FAIL;
        m_Fakes.Note((pCallback ? "attach " : "detach ") + m_strRole);
        if (auto* pRaw = reinterpret_cast<SRawCallback*>(pCallback)) {
            const REFERENCE_TIME nTime = m_Script.sampleTimes.at(m_strRole);
            nTime == -1 ? pRaw->pVtable->EndOfStream(pRaw) : pRaw->pVtable->Deliver(pRaw, nTime, 0);
        }
        return S_OK;
    }

    UNUSED_METHOD(GetCurFile, LPOLESTR*, AM_MEDIA_TYPE*)
    UNUSED_METHOD(Read, LPCOLESTR, VARIANT*, IErrorLog*)

private:
    REFERENCE_TIME Duration() override { return 0; }
    REFERENCE_TIME Position() override { return m_Script.nMultiplexerPosition.value_or(0); }

    CFakeDirectShow& m_Fakes;
    const SScript& m_Script;
    const std::string m_strRole;
};

// Builds as Wine's graph does; the state, the end and the times are the script's.
class CFakeGraph : public CFilterGraph, public IMediaControl {
public:
    explicit CFakeGraph(CFakeDirectShow* pFakes) : m_Fakes(*pFakes), m_Script(pFakes->GetScript()) {}

    // With a video encoder in the script the graph starts out holding that filter, and
    // hrCreateGraph is not consulted.
    HRESULT FinalConstruct()
    {
        ThrowIfFailed(CFilterGraph::FinalConstruct());
        if (!m_Script.pszVideoEncoder)
            return m_Script.hrCreateGraph;
        const auto pGraph = CComPtr<IUnknown>(GetControllingUnknown()).As<IFilterGraph>();
        return pGraph->AddFilter(CComObject<CFakeFilter>::Create(&m_Fakes, "video"), m_Script.pszVideoEncoder);
    }

    void FinalRelease()
    {
        // Noted before the base class cleans up, so the hook still runs ahead of that.
        m_Fakes.Note("Release");
        CFilterGraph::FinalRelease();
    }

    HRESULT InternalQueryInterface(REFIID riid, void** ppv)
    {
        const HRESULT hr = QueryAmong<IMediaControl>(this, riid, ppv);
        return SUCCEEDED(hr) ? hr : CFilterGraph::InternalQueryInterface(riid, ppv);
    }

    STDMETHODIMP Run() override { return Change("Run", State_Running, m_Script.hrRun); }
    STDMETHODIMP Pause() override { return Change("Pause", State_Paused, S_OK); }
    STDMETHODIMP Stop() override { return Change("Stop", State_Stopped, S_OK); }

    // Answers at once whatever the timeout. State and result are scripted separately, so a graph
    // can report running and still call the change intermediate.
    STDMETHODIMP GetState(LONG, OAFilterState* pState) override
    {
        *pState = m_eState;
        return m_Script.hrState;
    }

    STDMETHODIMP WaitForCompletion(LONG nTimeout, LONG* pnCode) override
    {
        EXPECT_EQ(nTimeout, 0);
        // Decided before the poll is noted: a hook that lets the graph continue does not change
        // the answer to this poll.
        const bool bRunning = m_eWanted == State_Running;
        m_Fakes.Note("Poll");
        if (!bRunning)
            return VFW_E_WRONG_STATE;
        // With nPolls at 1 the first poll gives E_ABORT, DirectShow's answer for not finished yet,
        // and the second gives the end code. Polls of a graph that is not running return earlier
        // and are not counted.
        if (m_Script.nPolls == SScript::kNever || m_nPolls++ < m_Script.nPolls)
            return E_ABORT;
        *pnCode = m_Script.nEndCode;
        return m_Script.hrEnd;
    }

    STDMETHODIMP GetDuration(LONGLONG* pnDuration) override
    {
        *pnDuration = m_Script.nDuration.value_or(0);
        // Without a scripted duration the call fails, which sends the transcoder to the detector.
        return m_Script.nDuration ? S_OK : E_NOTIMPL;
    }

    STDMETHODIMP GetCurrentPosition(LONGLONG* pnCurrent) override
    {
        *pnCurrent = m_Script.nGraphPosition;
        return S_OK;
    }

    UNUSED_METHOD(GetTypeInfoCount, UINT*)
    UNUSED_METHOD(GetTypeInfo, UINT, LCID, ITypeInfo**)
    UNUSED_METHOD(GetIDsOfNames, REFIID, LPOLESTR*, UINT, LCID, DISPID*)
    UNUSED_METHOD(Invoke, DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)
    UNUSED_METHOD(RenderFile, BSTR)
    UNUSED_METHOD(AddSourceFilter, BSTR, IDispatch**)
    UNUSED_METHOD(get_FilterCollection, IDispatch**)
    UNUSED_METHOD(get_RegFilterCollection, IDispatch**)
    UNUSED_METHOD(StopWhenReady)

private:
    // Every change of state comes through here. A successful one is always remembered as wanted,
    // but becomes the reported state only if the script lets it be reached; a failed one alters
    // neither.
    HRESULT Change(const char* pszCall, FILTER_STATE eState, HRESULT hr)
    {
        // The mark is set before the call is noted, so a request that slips through while the Stop
        // hook runs is caught. A second Stop fails here as well.
        EXPECT_FALSE(m_bStopped) << pszCall << " on a graph that is being stopped";
        if (eState == State_Stopped)
            m_bStopped = true;
        m_Fakes.Note(pszCall);
        if (SUCCEEDED(hr)) {
            m_eWanted = eState;
            if (eState != m_Script.eUnreachable)
                m_eState = eState;
        }
        return hr;
    }

    CFakeDirectShow& m_Fakes;
    const SScript& m_Script;
    // What was last accepted, and what GetState reports. Polls go by the first, so a graph can
    // count as paused for them without ever reporting it. Both are atomic because requests come
    // from other threads than the job's.
    std::atomic<FILTER_STATE> m_eWanted = State_Stopped;
    std::atomic<FILTER_STATE> m_eState = State_Stopped;
    std::atomic<bool> m_bStopped = false;
    // Counted per graph, so each job starts again from zero.
    int m_nPolls = 0;
};

class CFakeDetector : public CComObjectRoot, public IMediaDet {
public:
    // The lengths are copied here, so a later change of the script does not reach this object,
    // unlike the graph and the filters.
    explicit CFakeDetector(const SScript* pScript) : m_Lengths(pScript->detectedLengths) {}

    // Makes creation fail as if the class were not registered.
    HRESULT FinalConstruct() { return m_Lengths.empty() ? REGDB_E_CLASSNOTREG : S_OK; }
    HRESULT InternalQueryInterface(REFIID riid, void** ppv) { return QueryAmong<IMediaDet>(this, riid, ppv); }

    STDMETHODIMP put_Filename(BSTR strPath) override { return PathExists(strPath) ? S_OK : E_FAIL; }
    STDMETHODIMP get_OutputStreams(LONG* pnCount) override
    {
        return ComCall([&] { *pnCount = static_cast<LONG>(m_Lengths.size()); });
    }
    STDMETHODIMP put_CurrentStream(LONG nStream) override
    {
        // Selects the stream whose length, in seconds, the next get_StreamLength returns; before
        // that it is 0. The index is checked by at(), which throws inside ComCall.
        return ComCall([&] { m_fLength = m_Lengths.at(nStream); });
    }
    STDMETHODIMP get_StreamLength(double* pfLength) override
    {
        return ComCall([&] { *pfLength = m_fLength; });
    }

    UNUSED_METHOD(get_Filter, IUnknown**)
    UNUSED_METHOD(put_Filter, IUnknown*)
    UNUSED_METHOD(get_CurrentStream, LONG*)
    UNUSED_METHOD(get_StreamType, GUID*)
    UNUSED_METHOD(get_StreamTypeB, BSTR*)
    UNUSED_METHOD(get_Filename, BSTR*)
    UNUSED_METHOD(GetBitmapBits, double, LONG*, char*, LONG, LONG)
    UNUSED_METHOD(WriteBitmapBits, double, LONG, LONG, BSTR)
    UNUSED_METHOD(get_StreamMediaType, AM_MEDIA_TYPE*)
    UNUSED_METHOD(GetSampleGrabber, ISampleGrabber**)
    UNUSED_METHOD(get_FrameRate, double*)
    UNUSED_METHOD(EnterBitmapGrabMode, double)

private:
    const std::vector<double> m_Lengths;
    double m_fLength = 0;
};

} // namespace

CFakeDirectShow::CFakeDirectShow(const SScript& script) : m_Script(script)
{
    m_Classes.emplace_back(CLSID_FilterGraph, CComClassFactory::For<CFakeGraph>(this));
    // Takes the address of the caller's script, which therefore has to live as long as the factory
    // can be used.
    m_Classes.emplace_back(CLSID_MediaDet, CComClassFactory::For<CFakeDetector>(&script));
    // Rival classes share a role, so a script names "audio" or "multiplexer" without caring which
    // product is used. The video filter is missing because the graph brings it along.
    const std::pair<CLSID, const char*> roles[] = {
        {CLSID_WMAsfReader, "source"},    {CLSID_DicasAudioEncoder, "audio"}, {CLSID_DicasMultiplexer, "multiplexer"},
        {CLSID_DicasMP4Writer, "writer"}, {CLSID_DMOWrapperFilter, "audio"},  {CLSID_EmuzedMultiplexer, "multiplexer"},
    };
    for (const auto& [clsid, pszRole] : roles)
        m_Classes.emplace_back(clsid, CComClassFactory::For<CFakeFilter>(this, pszRole));
}

// The lock is let go before the hook runs. A hook may wait for another thread whose request calls
// Note in turn, as when Continue is made during a poll, and holding the lock would block both.
void CFakeDirectShow::Note(const std::string& strCall)
{
    {
        const std::scoped_lock lock(m_Mutex);
        m_Calls.push_back(strCall);
    }
    if (m_Script.onCall)
        m_Script.onCall(strCall);
}

std::vector<std::string> CFakeDirectShow::TakeCalls()
{
    const std::scoped_lock lock(m_Mutex);
    // Leaves an empty list behind, so each run's calls can be checked on their own.
    return std::exchange(m_Calls, {});
}
