// A host with one transcoder, one listener and an audio job on the fake graph.
#pragma once

#include "tests/windows/support/ErrorRecord.h"
#include "tests/windows/support/Files.h"
#include "tests/windows/support/TranscodeHost.h"
#include "tests/windows/transcoder/Fakes.h"

#include <gmock/gmock.h>

#include <future>

using CNames = std::vector<std::string>;

// How long a thread is given to do what it must not be able to. A slow machine can only make such a test pass.
constexpr std::chrono::milliseconds kChance(300);
// How long something that must happen may take.
constexpr std::chrono::minutes kPatience(2);

// Threads that join no apartment count as members of the multithreaded one.
template <class Body>
auto OnAnotherThread(Body body)
{
    return std::async(std::launch::async, body);
}

class CTranscoderFixture : public testing::Test {
protected:
    CTranscoderFixture();
    ~CTranscoderFixture() override;

    void Init(const std::wstring& strInName = L"in.wma", unsigned long nFormat = EQTranscodeOutFormat_AAC_128);
    // Gives the transcoder the usual job and runs it.
    long Run();
    // The same for a job that must fail.
    SErrorRecord RunToFailure();

    bool Pause() const { return m_pTranscoder.Read(&IQTranscoder::Pause); }
    bool Continue() const { return m_pTranscoder.Read(&IQTranscoder::Continue); }
    bool Abort() const { return m_pTranscoder.Read(&IQTranscoder::Abort); }
    bool IsSupported() const { return m_pTranscoder.Read(&IQTranscoder::IsSupported); }
    long GetState() const { return m_pTranscoder.Read(&IQTranscoder::GetState); }

    // Runs the action inside the first event or call of that name.
    void OnEvent(const std::string& strName, std::function<void()> action);
    void OnCall(const std::string& strName, std::function<void()> action);

    // Those since the last time.
    std::vector<STranscodeEvent> TakeEvents();
    CNames TakeEventNames();

    // The transcoder is idle, refuses all requests and completes a job on a graph that works.
    void ExpectUsable();

    CComApartment m_Apartment;
    CScratchDirectory m_Directory;
    // The process's temporary directory meanwhile, where the work files are.
    CScratchDirectory m_Temp;
    std::wstring m_strOutFile = m_Directory / L"out.m4a";
    SScript m_Script;
    CFakeDirectShow m_Fakes{m_Script};
    CComPtr<IQTranscoder> m_pTranscoder = CComPtr<IQTranscoder>::Create(CLSID_QTranscoder);

private:
    void RunAction(const std::string& strKey);

    std::mutex m_Mutex;
    std::map<std::string, std::function<void()>> m_Actions;
    std::wstring m_strFormerTemp = std::wstring(MAX_PATH, L'\0');
    CEventRecorder m_Recorder;
    size_t m_nEventsTaken = 0;
};

// Takes the place of the item component, and lets a test act whenever the transcoder begins to build an event.
// The hook is given the event's number, from 1 on; a failure that it returns is that of the item's creation.
CFakeClass InterceptEventItems(const std::function<HRESULT(int)>& hook);
