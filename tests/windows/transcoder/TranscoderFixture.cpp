/*
 * Stands a transcoder between a scripted graph and an event recorder, and lets a test act in the
 * middle of a job. Events and noted graph calls reach RunAction under keys such as "event Started"
 * or "call Load", and an action set for that key runs there, once. While a fixture lives, TMP
 * names its scratch directory.
 */
#include "tests/windows/transcoder/TranscoderFixture.h"

CTranscoderFixture::CTranscoderFixture()
    : m_Recorder(m_pTranscoder, [this](const STranscodeEvent& event) { RunAction("event " + event.GetName()); })
{
    m_Script.onCall = [this](const std::string& strCall) { RunAction("call " + strCall); };
    // Read before TMP is changed, as GetTempPathW itself looks at TMP first.
    GetTempPathW(MAX_PATH, m_strFormerTemp.data());
    SetEnvironmentVariableW(L"TMP", m_Temp.GetPath().c_str());
}

CTranscoderFixture::~CTranscoderFixture()
{
    SetEnvironmentVariableW(L"TMP", m_strFormerTemp.c_str());
    // Checks inside an action that never ran would otherwise go unnoticed.
    for (const auto& [strKey, action] : m_Actions)
        ADD_FAILURE() << "There was no " << strKey;
}

void CTranscoderFixture::Init(const std::wstring& strInName, unsigned long nFormat)
{
    m_pTranscoder.Check(m_pTranscoder->Init(MakeJob(m_Directory.Write(strInName), m_strOutFile, nFormat)));
}

long CTranscoderFixture::Run()
{
    Init();
    return RunTranscode(m_pTranscoder);
}

SErrorRecord CTranscoderFixture::RunToFailure()
{
    Init();
    long nResult = 77;
    SErrorRecord record = RecordOfCall(m_pTranscoder->Transcode(_variant_t(false), &nResult));
    EXPECT_EQ(nResult, 77);
    return record;
}

void CTranscoderFixture::OnEvent(const std::string& strName, std::function<void()> action)
{
    const std::scoped_lock lock(m_Mutex);
    m_Actions["event " + strName] = std::move(action);
}

void CTranscoderFixture::OnCall(const std::string& strName, std::function<void()> action)
{
    const std::scoped_lock lock(m_Mutex);
    m_Actions["call " + strName] = std::move(action);
}

void CTranscoderFixture::RunAction(const std::string& strKey)
{
    // Taken out under the lock but run without it: an action may start a job whose events come
    // back here, and the mutex is not recursive.
    std::unique_lock lock(m_Mutex);
    const auto action = m_Actions.extract(strKey);
    lock.unlock();
    if (action) {
        EXPECT_NO_THROW(action.mapped()()) << strKey;
    }
}

std::vector<STranscodeEvent> CTranscoderFixture::TakeEvents()
{
    const auto events = m_Recorder.GetEvents();
    // With 3 events taken and 6 recorded, exchange stores 6 and returns 3, so the last three are
    // handed out.
    return {events.begin() + static_cast<ptrdiff_t>(std::exchange(m_nEventsTaken, events.size())), events.end()};
}

CNames CTranscoderFixture::TakeEventNames()
{
    CNames names;
    for (const STranscodeEvent& event : TakeEvents())
        names.push_back(event.GetName());
    return names;
}

void CTranscoderFixture::ExpectUsable()
{
    EXPECT_EQ(GetState(), EQTranscodeState_Idle);
    EXPECT_FALSE(Pause() || Continue() || Abort());

    // The hook must survive the reset, or later OnCall actions would not run.
    auto onCall = std::move(m_Script.onCall);
    m_Script = {};
    m_Script.onCall = std::move(onCall);
    EXPECT_EQ(Run(), EQTranscodeResult_Completed);
    TakeEvents();
    m_Fakes.TakeCalls();
}

CFakeClass InterceptEventItems(const std::function<HRESULT(int)>& hook)
{
    CComPtr<IClassFactory> pReal;
    // Fetched before the fake takes over the class ID, or the fake would forward to itself.
    ThrowIfFailed(CoGetClassObject(CLSID_QItem, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, pReal.PutVoid()));
    return {CLSID_QItem, CComClassFactory([=, nEvents = 0](IUnknown* pOuter, REFIID riid, void** ppv) mutable {
                ThrowIfFailed(hook(++nEvents));
                return pReal->CreateInstance(pOuter, riid, ppv);
            })};
}
