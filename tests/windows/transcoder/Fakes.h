// A filter graph manager whose running is scripted, and the filters from which either vendor's builder makes an AAC
// graph for a ".wma" file. No sample flows: a test says what they answer and reads what they were asked.
#pragma once

#include "platform/DirectShow.h"
#include "qtranscoder/QCodecVendor.h"
#include "tests/windows/support/Com.h"

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

constexpr REFERENCE_TIME kMillisecond = 10000;

// Set before a job starts, or on the job's own thread.
struct SScript {
    static constexpr int kNever = -1;

    // What the DMO Wrapper Filter makes the probe answer.
    std::wstring strVendor = kVendorDicas;
    HRESULT hrCreateGraph = S_OK;
    HRESULT hrLoad = S_OK;
    bool bWritesOutput = true;

    HRESULT hrRun = S_OK;
    HRESULT hrState = S_OK;
    // A state that the graph does not reach.
    std::optional<FILTER_STATE> eUnreachable{};

    // How many polls a graph runs before it gives this answer.
    int nPolls = 0;
    HRESULT hrEnd = S_OK;
    LONG nEndCode = EC_COMPLETE;

    // None: the graph cannot tell.
    std::optional<REFERENCE_TIME> nDuration = 10000 * kMillisecond;
    REFERENCE_TIME nGraphPosition = 0;
    // None: the multiplexer has no IMediaSeeking.
    std::optional<REFERENCE_TIME> nMultiplexerPosition{};
    // The streams' lengths in seconds. None: there is no Media Detector.
    std::vector<double> detectedLengths{};

    // The name of a further filter in the graph, which plays the role "video".
    const wchar_t* pszVideoEncoder = nullptr;
    // The roles ("audio", "video", "multiplexer") that take a sample callback, and the time that each reports to it.
    // -1 is the end of the stream.
    std::map<std::string, REFERENCE_TIME> sampleTimes{};

    // Sees each call that is noted, before it takes effect.
    std::function<void(const std::string& strCall)> onCall{};
};

class CFakeDirectShow {
public:
    explicit CFakeDirectShow(const SScript& script);

    const SScript& GetScript() const { return m_Script; }

    // "Load", "Run", "Pause", "Poll", "Stop", "Release", "attach audio", "detach audio"...
    void Note(const std::string& strCall);
    // Those since the last time.
    std::vector<std::string> TakeCalls();

private:
    const SScript& m_Script;
    std::mutex m_Mutex;
    std::vector<std::string> m_Calls;
    std::list<CFakeClass> m_Classes;
};
