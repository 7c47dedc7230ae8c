/*
 * Runs jobs one at a time on its own transcoder and prints one line for each. Run turns the job's
 * text into an item, hands it to Init, transcodes, and then takes the events that the listener
 * gathered meanwhile to tell how the job went. The listener is emptied before and after each job,
 * which is what keeps the stories of neighbouring jobs apart. The activity text and the last event
 * type may be read by other threads while a job runs.
 */
#include "tests/stress/crowd/Host.h"

#include "platform/WideString.h"
#include "qtranscoder/QTranscodeConstants.h"
#include "tests/driver/Output.h"

#include <chrono>
#include <sstream>

namespace {

// "320,240,25" gives three numbers and an empty list gives none. An empty field between commas
// makes std::stod throw.
std::vector<double> ReadNumbers(const std::wstring& strList)
{
    std::vector<double> numbers;
    std::wistringstream stream(strList);
    for (std::wstring strNumber; std::getline(stream, strNumber, L',');)
        numbers.push_back(std::stod(strNumber));
    return numbers;
}

// "image=64,48" splits into the name "image" and the values 64 and 48. An option without "=" makes
// substr throw, and one with too few numbers makes at() throw. These are not _com_error, so they
// pass through the catch in Run to its caller.
void TakeOption(const CComPtr<IQTranscodeItem>& pJob, const std::wstring& strOption)
{
    const std::wstring strName = strOption.substr(0, strOption.find(L'='));
    const std::vector<double> values = ReadNumbers(strOption.substr(strName.size() + 1));
    const auto number = [&](size_t n) { return static_cast<unsigned long>(values.at(n)); };
    VARIANT_BOOL bTaken = VARIANT_FALSE;
    if (strName == L"video")
        pJob.Check(pJob->SetVideoParams(number(0), number(1), values.at(2), number(3), &bTaken));
    else if (strName == L"audio")
        pJob.Check(
            pJob->SetAudioParams(number(0), values.size() > 1 ? _variant_t(number(1)) : MissingArgument(), &bTaken));
    else if (strName == L"image")
        pJob.Check(pJob->SetImageParams(number(0), number(1), &bTaken));
    else
        throw std::runtime_error("unknown option " + ToMultiByte(strOption, CP_UTF8));
}

// The events that end a job; Run prints how many of them it heard.
bool IsClosing(long nType)
{
    return nType == EQTranscodeEvent_Completed || nType == EQTranscodeEvent_Aborted || nType == EQTranscodeEvent_Error;
}

// The events' names, a run of Progress events counting as one: "Started Progress Paused Continued Progress Completed".
std::string TellStory(const std::vector<STranscodeEvent>& events)
{
    std::string strStory;
    for (size_t n = 0; n < events.size(); ++n) {
        const std::string strName = events[n].GetName();
        if (strName != "Progress" || n == 0 || events[n - 1].GetName() != "Progress")
            strStory += (strStory.empty() ? "" : " ") + strName;
    }
    return strStory;
}

} // namespace

// The callback writes m_nLastHeard, which is declared before m_Listener and so is ready before the
// first event and outlives the listener.
CHost::CHost(int nIndex)
    : m_nIndex(nIndex), m_pTranscoder(CComPtr<IQTranscoder>::Create(__uuidof(QTranscoder))),
      m_Listener(m_pTranscoder, [this](const STranscodeEvent& event) { m_nLastHeard = event.GetType(); })
{
}

void CHost::Run(const SJobLine& job)
{
    CLine line("job");
    line.Add("index", static_cast<long long>(job.nIndex)).Add("host", m_nIndex);
    // Whatever arrived since the last job ended is no part of any job.
    if (const auto strain = m_Listener.TakeEvents(); !strain.empty())
        line.Add("before", TellStory(strain));

    const auto start = std::chrono::steady_clock::now();
    try {
        SetActivity(L"Init of job " + std::to_wstring(job.nIndex));
        const auto pJob = MakeJob(job.strInFile, job.strOutFile, job.nFormat);
        for (const std::wstring& strOption : job.options)
            TakeOption(pJob, strOption);
        m_pTranscoder.Check(m_pTranscoder->Init(pJob));
        SetActivity(L"Transcode of job " + std::to_wstring(job.nIndex));
        constexpr const char* kResults[] = {"NotSupported", "Completed", "Aborted"};
        // Subtracting the first result makes an index from 0, so the names above must follow the
        // order of the enumeration, without gaps.
        line.Add("result", kResults[RunTranscode(m_pTranscoder) - EQTranscodeResult_NotSupported]);
    } catch (const _com_error& error) {
        line.Add("result", "Failed").Add("hresult", Format(L"0x%08lX", error.Error()));
        line.Add("record", ToString(error.Description()));
    }
    // Dividing one duration by another gives a plain count, here of milliseconds.
    line.Add("wall_ms", (std::chrono::steady_clock::now() - start) / std::chrono::milliseconds(1));
    SetActivity(L"idle after job " + std::to_wstring(job.nIndex));

    // Taken after a failure as well, so that a failed job's events do not count towards the next
    // one.
    const std::vector<STranscodeEvent> events = m_Listener.TakeEvents();
    long long nClosing = 0;
    for (const STranscodeEvent& event : events)
        nClosing += IsClosing(event.GetType()) ? 1 : 0;
    line.Add("story", TellStory(events)).Add("closing", nClosing);
    // A job that fails early may have no events, and back() needs at least one.
    if (!events.empty())
        line.Add("last_in_file", ToString(_bstr_t(events.back().Get(TRANSCODE_EVENT_PROPERTY_INFILE))));
    line.Print();
}

std::wstring CHost::GetActivity() const
{
    // Atomic, so it needs no lock; it may be newer or older than the text it is printed with.
    const long nLastHeard = m_nLastHeard;
    const std::lock_guard lock(m_ActivityLock);
    return m_strActivity + L", last heard " + std::to_wstring(nLastHeard);
}

void CHost::SetActivity(std::wstring strActivity)
{
    // GetActivity copies the string from other threads, which must not meet it half moved.
    const std::lock_guard lock(m_ActivityLock);
    m_strActivity = std::move(strActivity);
}
