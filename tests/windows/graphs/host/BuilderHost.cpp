// Runs the graph of a builder that the transcoder never chooses, for the acceptance tests:
//
//   builder_host BUILDER IN OUT FORMAT
#include "platform/WideString.h"
#include "qtranscoder/QTranscodeGraphs.h"
#include "tests/windows/support/Com.h"
#include "tests/windows/support/TranscodeHost.h"

#include <cstdio>
#include <map>

namespace {

constexpr CKSource kSource{L".\\BuilderHost", L""};
constexpr LONG kMostMilliseconds = 500'000;

void Run(const CKFrame& frame, const std::vector<std::wstring>& arguments)
{
    const std::map<std::wstring, decltype(&CQTranscodeGraphs::DicasUnknown2MP4)> builders{
        {L"DicasUnknown2MP4", CQTranscodeGraphs::DicasUnknown2MP4},
        {L"DicasUnknown2AAC", CQTranscodeGraphs::DicasUnknown2AAC},
        {L"AricentUnknown2MP4", CQTranscodeGraphs::AricentUnknown2MP4},
        {L"AricentUnknown2AAC", CQTranscodeGraphs::AricentUnknown2AAC},
    };
    // Declared first so that it is destroyed last: the graph and the job must let go of their COM
    // interfaces before the apartment closes.
    const CComApartment apartment;
    const std::wstring& strOutFile = arguments.at(2);
    const auto pItem = MakeJob(arguments.at(1), strOutFile, std::stoul(arguments.at(3))).As<IQTranscodeItemInt>();
    const auto pGraph = CGraphPtr::Create(CLSID_FilterGraph);
    builders.at(arguments.at(0))(pGraph, pItem);

    const auto pControl = pGraph.As<IMediaControl>();
    frame.Check(pControl->Run());
    long nEvent = 0;
    // The result is kept rather than checked at once, so that a wait that times out still stops
    // the graph before the error is raised.
    const HRESULT hrWait = pGraph.As<IMediaEvent>()->WaitForCompletion(kMostMilliseconds, &nEvent);
    frame.Check(pControl->Stop());
    frame.Check(hrWait);
    // The wait also succeeds when the graph ended through an error or an abort, so the event code
    // has to tell completion from those.
    frame.Check(nEvent == EC_COMPLETE ? S_OK : E_FAIL);
    // The graph writes to the job's work target, which is moved to OUT only after a complete run.
    // The move may cross volumes, but fails if OUT already exists.
    frame.CheckWin32(
        MoveFileExW(pItem.Read(&IQTranscodeItemInt::GetWorkTarget), strOutFile.c_str(), MOVEFILE_COPY_ALLOWED));
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const auto run = [&](const CKFrame& frame) { Run(frame, {argv + 1, argv + argc}); };
    const auto print = [](const CKException& exception) {
        std::fputs(ToMultiByte(exception.GetDescription(), CP_UTF8).c_str(), stderr);
    };
    return kSource.Frame(L"Run").TryOr(run, print) ? 0 : 1;
}
