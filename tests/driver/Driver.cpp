// A host for tests and benchmarks. One transcoder takes the steps of the command line in turn:
//
//   describe FILE [lock]          prints the file's properties; with lock, fails if the file is left open
//   job IN OUT FORMAT [OPTION...] runs a job and prints its events
//     video=WIDTH,HEIGHT,FRAMERATE,BITRATE
//     audio=BITRATE[,STREAMS]
//     image=WIDTH,HEIGHT
//     ask                         calls IsSupported first
//     lock=FILE                   keeps the file open during Transcode, and shares it with nobody
//     on=EVENT,ACTION...          at the first such event, from another thread:
//       pause, continue, abort    calls that method
//       hold                      does nothing for a while, and prints the processor time that the process used
//       advance                   waits until the progress has risen
//   fault [CLASS STAGE [PASSES]]  from the next job on, the outside component of that class id fails, until the next
//                                 fault step; without arguments nothing fails (tests/driver/Faults.h)
//   release                       releases the transcoder, and prints whether QTranscoder.dll could be unloaded; a
//                                 later step has a new transcoder
//
// Each step but fault ends with a line "result". That of a job also tells the transcoder's state once the job is over
// and, while a fault is asked for, whether it was met. A job whose listener cannot be advised runs unheard, after a
// line "unheard". The exit code is 0 when all steps were taken, whatever came of them.
#include "platform/Handle.h"
#include "platform/WideString.h"
#include "tests/driver/Controller.h"
#include "tests/driver/Faults.h"
#include "tests/driver/Output.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <span>
#include <sstream>

namespace {

using CWords = std::vector<std::wstring>;

struct SJobOptions {
    bool bAsk = false;
    std::wstring strFileToLock;
    CWords script;
};

CWords SplitAtCommas(const std::wstring& strText)
{
    CWords words;
    std::wistringstream stream(strText);
    for (std::wstring strWord; std::getline(stream, strWord, L',');)
        words.push_back(strWord);
    return words;
}

CHandle Lock(const std::wstring& strPath)
{
    CHandle hFile = AdoptHandle(CreateFileW(strPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_ALWAYS, 0, nullptr));
    if (!hFile)
        throw std::runtime_error("cannot lock " + ToMultiByte(strPath, CP_UTF8));
    return hFile;
}

void TakeOption(const std::wstring& strOption, const CComPtr<IQTranscodeItem>& pJob, SJobOptions& options)
{
    const std::wstring strName = strOption.substr(0, strOption.find(L'='));
    const std::wstring strValue = strOption.substr(strOption.find(L'=') + 1);
    const CWords values = SplitAtCommas(strValue);
    const auto number = [&](size_t n) { return std::stoul(values.at(n)); };
    VARIANT_BOOL bTaken = VARIANT_FALSE;

    if (strName == L"video")
        pJob.Check(pJob->SetVideoParams(number(0), number(1), std::stod(values.at(2)), number(3), &bTaken));
    else if (strName == L"audio")
        pJob.Check(
            pJob->SetAudioParams(number(0), values.size() > 1 ? _variant_t(number(1)) : MissingArgument(), &bTaken));
    else if (strName == L"image")
        pJob.Check(pJob->SetImageParams(number(0), number(1), &bTaken));
    else if (strName == L"ask")
        options.bAsk = true;
    else if (strName == L"lock")
        options.strFileToLock = strValue;
    else if (strName == L"on")
        options.script = values;
    else
        throw std::runtime_error("unknown option " + ToMultiByte(strOption, CP_UTF8));
}

// Asks for the state even of a transcoder whose job failed: it must be idle again.
void AddEnding(CLine& result, const CComPtr<IQTranscoder>& pTranscoder, const CFaults& faults)
{
    result.Add("state", pTranscoder.Read(&IQTranscoder::GetState));
    if (faults.IsAsked())
        result.Add("fault_met", faults.WasMet() ? "yes" : "no");
}

void RunJob(const CComPtr<IQTranscoder>& pTranscoder, const CWords& step, const CFaults& faults)
{
    const auto pJob = MakeJob(step.at(1), step.at(2), std::stoul(step.at(3)));
    SJobOptions options;
    for (const std::wstring& strOption : std::span(step).subspan(4))
        TakeOption(strOption, pJob, options);
    pTranscoder.Check(pTranscoder->Init(pJob));
    if (options.bAsk)
        CLine("supported").Add("answer", pTranscoder.Read(&IQTranscoder::IsSupported) ? "true" : "false").Print();
    const CHandle hLocked = options.strFileToLock.empty() ? nullptr : Lock(options.strFileToLock);

    CLine result("result");
    {
        CController controller(pTranscoder, options.script);
        std::optional<CEventRecorder> recorder;
        try {
            recorder.emplace(pTranscoder, [&](const STranscodeEvent& event) {
                PrintEvent(event);
                controller.OnEvent(event);
            });
        } catch (const _com_error& error) {
            CLine("unheard").Add("hresult", Format(L"0x%08lX", error.Error())).Print(); // the job runs all the same
        }
        const auto start = std::chrono::steady_clock::now();
        const long nResult = RunTranscode(pTranscoder);
        const auto elapsed = std::chrono::steady_clock::now() - start;

        constexpr std::array kResults = {"NotSupported", "Completed", "Aborted"};
        result.Add("name", kResults.at(nResult - EQTranscodeResult_NotSupported));
        result.Add("wall_ms", elapsed / std::chrono::milliseconds(1));
    }
    AddEnding(result, pTranscoder, faults);
    result.Print();
}

void Describe(const CComPtr<IQTranscoder>& pTranscoder, const CWords& step)
{
    CComPtr<IQItem> pItem;
    pTranscoder.Check(pTranscoder->GetInputFileInfo(_bstr_t(step.at(1).c_str()), pItem.Put()));
    if (step.back() == L"lock")
        Lock(step.at(1));
    std::ranges::for_each(ReadProperties(pItem), PrintProperty);
    CLine("result").Add("name", "Described").Add("class", ToString(pItem.Read(&IQItem::GetItemClass))).Print();
}

void Release(CComPtr<IQTranscoder>& pTranscoder)
{
    pTranscoder.Reset();
    const auto canUnloadNow = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"QTranscoder.dll"), "DllCanUnloadNow")));
    if (!canUnloadNow)
        throw std::runtime_error("QTranscoder.dll is not loaded");
    CLine("result").Add("name", "Released").Add("unload", Format(L"0x%08lX", canUnloadNow())).Print();
}

class CSteps {
public:
    void Take(const CWords& step)
    {
        if (step.at(0) == L"fault")
            return m_Faults.Ask({step.begin() + 1, step.end()});
        if (step.at(0) == L"release")
            return Release(m_pTranscoder);
        if (!m_pTranscoder)
            m_pTranscoder = CComPtr<IQTranscoder>::Create(__uuidof(QTranscoder));
        try {
            if (step.at(0) == L"job")
                RunJob(m_pTranscoder, step, m_Faults);
            else
                Describe(m_pTranscoder, step);
        } catch (const _com_error& error) {
            CLine result("result");
            result.Add("name", "Failed")
                .Add("hresult", Format(L"0x%08lX", error.Error()))
                .Add("record", ToString(error.Description()));
            if (step.at(0) == L"job")
                AddEnding(result, m_pTranscoder, m_Faults);
            result.Print();
        }
    }

private:
    CComPtr<IQTranscoder> m_pTranscoder;
    CFaults m_Faults;
};

std::vector<CWords> SplitIntoSteps(const CWords& arguments)
{
    std::vector<CWords> steps;
    for (const std::wstring& strArgument : arguments) {
        if (strArgument == L"job" || strArgument == L"describe" || strArgument == L"fault" || strArgument == L"release")
            steps.emplace_back();
        if (steps.empty())
            throw std::runtime_error("a step begins with job, describe, fault or release");
        steps.back().push_back(strArgument);
    }
    return steps;
}

} // namespace

int wmain(int nArguments, wchar_t** ppszArguments)
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    int nExitCode = 1;
    try {
        CSteps steps;
        for (const CWords& step : SplitIntoSteps({ppszArguments + 1, ppszArguments + nArguments}))
            steps.Take(step);
        nExitCode = 0;
    } catch (const _com_error& error) {
        std::fprintf(stderr, "driver: cannot create the transcoder: 0x%08lX\n", error.Error());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "driver: %s\n", error.what());
    }
    CoUninitialize();
    return nExitCode;
}
