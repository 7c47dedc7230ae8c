// A host of the transcoder that knows only its public interfaces. Failed calls throw _com_error.
#pragma once

#include "QTranscoder.h"
#include "platform/ComPtr.h"

#include <ocidl.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct SItemProperty {
    std::wstring strName;
    std::wstring strNamespace;
    _variant_t value;
};

// In the order in which they were set.
std::vector<SItemProperty> ReadProperties(const CComPtr<IQItem>& pItem);

struct STranscodeEvent {
    std::vector<SItemProperty> properties;
    DWORD nThreadId = 0; // on which it arrived

    // VT_EMPTY for a property that the event lacks.
    _variant_t Get(std::wstring_view strName) const;
    long GetType() const;

    // "Started", "Progress"...
    std::string GetName() const;
};

// Listens to a transcoder for as long as it lives.
class CEventRecorder {
public:
    using CHook = std::function<void(const STranscodeEvent&)>;

    // The hook sees each event once it is recorded, on the thread that delivers it. What it throws is kept for the
    // next RunTranscode of the transcoder to rethrow.
    explicit CEventRecorder(const CComPtr<IQTranscoder>& pTranscoder, CHook hook = {});
    CEventRecorder(const CEventRecorder&) = delete;
    CEventRecorder& operator=(const CEventRecorder&) = delete;
    ~CEventRecorder();

    std::vector<STranscodeEvent> GetEvents() const;
    // The events recorded since the last take, which the recorder then forgets.
    std::vector<STranscodeEvent> TakeEvents();

private:
    struct SRecording {
        std::mutex mutex;
        std::vector<STranscodeEvent> events;
    };

    // Shared with the listener, which an event on another thread may still reach after it was unadvised.
    std::shared_ptr<SRecording> m_pRecording = std::make_shared<SRecording>();
    CComPtr<IConnectionPoint> m_pPoint;
    DWORD m_nCookie = 0;
};

// What an optional argument is when it is left out.
_variant_t MissingArgument();

CComPtr<IQTranscodeItem> MakeJob(const std::wstring& strInFile, const std::wstring& strOutFile, unsigned long nFormat);

// Runs the job that the transcoder was given, and returns the EQTranscodeResult. Rethrows the first failure that a
// listener to the transcoder had since the last run, which would otherwise go unseen.
long RunTranscode(const CComPtr<IQTranscoder>& pTranscoder, bool bLowPriority = false);
