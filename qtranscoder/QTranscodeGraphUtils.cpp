// The known-filter table, and the operations that name, find, list and check filters.
#include "qtranscoder/QTranscodeGraphUtils.h"

#include "foundation/KGUID.h"
#include "foundation/KLogging.h"
#include "foundation/KVersionHelper.h"
#include "platform/WideString.h"
#include "qtranscoder/QTranscodeErrors.h"
#include "qtranscoder/external/Dicas.h"
#include "qtranscoder/external/WindowsFilters.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

// Maps filter class ids to names and minimum versions in one constant table, and answers questions
// about filters from that table and from DirectShow. A search by class id first turns the id into
// its table name and then asks the graph for that name, so a filter that was added under another
// name is not found this way. The version check goes from a live filter's class id to its row
// instead. A name or search that fails ends as an empty string or null, while a version that
// cannot be read or is too old ends as an exception.
struct KnownFilter {
    // A reference, so a row must be built from a class id that lives as long as the table, never
    // from a temporary.
    const CLSID& clsid;
    const wchar_t* strName;
    // Empty means that every version is accepted.
    const wchar_t* strMinimumVersion = L"";
};

// The names serve both as the default names of newly added filters and as the search keys of
// GetFilter, so an edit here changes both together.
constexpr KnownFilter KnownFilters[] = {
    {CLSID_DicasMP4Reader, L"dicas MP4 File Reader"},
    {CLSID_DicasMP4Writer, L"dicas MP4 File Writer", L"2.9.14"},
    {CLSID_DicasH264Decoder, L"dicas H.264 Video Decoder"},
    {CLSID_DicasH264Encoder, L"dicas H.264 Video Encoder", L"3.1.2"},
    {CLSID_DicasMPEG4VideoDecoder, L"dicas MPEG-4 Video Decoder"},
    {CLSID_DicasMPEG4VideoEncoder, L"dicas MPEG-4 Video Encoder", L"2.10.6"},
    {CLSID_DicasAudioDecoder, L"dicas MPEG-4 Audio Decoder"},
    {CLSID_DicasAudioEncoder, L"dicas MPEG-4 Audio Encoder", L"2.8.1"},
    {CLSID_DicasAMRReader, L"dicas AMR File Reader"},
    {CLSID_DicasAMRDecoder, L"dicas AMR Decoder"},
    {CLSID_DicasAMREncoder, L"dicas AMR Encoder"},
    {CLSID_DicasMultiplexer, L"dicas MPEG-4 Multiplexer", L"2.4.4"},
    {CLSID_WaveParser, L"Wave Parser"},
    {CLSID_WindowsMP3Decoder, L"Windows MP3 Decoder"},
    {CLSID_MPEG1Splitter, L"MPEG1 Splitter"},
    {CLSID_MPEG2Demultiplexer, L"MPEG2 Demultiplexer"},
    {CLSID_AsyncReader, L"File Source (Async)"},
    {CLSID_WMAsfReader, L"WMAsf Reader"},
    {CLSID_AviSplitter, L"AVI Splitter"},
};

// The result points into the constant table, so it stays valid and must not be freed. It is null
// for a class without a row.
const KnownFilter* FindKnownFilter(REFCLSID clsid)
{
    const auto* pRow = std::ranges::find_if(KnownFilters, [&](const KnownFilter& row) { return row.clsid == clsid; });
    return pRow != std::end(KnownFilters) ? pRow : nullptr;
}

std::optional<std::wstring> QueryName(const CFilterPtr& pFilter)
{
    FILTER_INFO info{};
    const HRESULT hr = pFilter->QueryFilterInfo(&info);
    // QueryFilterInfo hands out a counted reference to the graph. Adopting it before the result is
    // checked releases it on both ways out.
    const auto pGraph = CComPtr<IFilterGraph>::Adopt(info.pGraph);
    if (FAILED(hr))
        return std::nullopt;
    return info.achName;
}

CFilterPtr FindByName(const CGraphPtr& pGraph, const std::wstring& strName)
{
    CFilterPtr pFilter;
    return SUCCEEDED(pGraph->FindFilterByName(strName.c_str(), pFilter.Put())) ? pFilter : nullptr;
}

// Returns the exception instead of throwing it, so that a caller can attach further parameters
// first.
CKException InvalidVersion(const CKFrame& frame, SKLine line = {})
{
    return frame.Error(CQTranscodeGraphUtils::GetInvalidFilterVersionText(), EQError_InvalidFilterVersion, line);
}

// Empty for a filter that has no version interface.
std::wstring ReadVersion(const CKFrame& frame, const CFilterPtr& pFilter)
{
    constexpr int kBufferSize = 1024;
    std::array<char, kBufferSize + 1> buffer{}; // the last byte ends a text that fills the buffer
    const auto pVersion = pFilter.As<IFilterVersion>();
    if (pVersion && FAILED(pVersion->GetVersion(buffer.data(), kBufferSize)))
        throw InvalidVersion(frame);
    return FromMultiByte(buffer.data());
}

void RequireMinimumVersion(const CKFrame& frame, REFCLSID clsid, const std::wstring& strVersion)
{
    const KnownFilter* pRow = FindKnownFilter(clsid);
    // The row is tested before its minimum is read. An equal version passes: the H.264 encoder at
    // exactly 3.1.2 is accepted.
    if (!pRow || !*pRow->strMinimumVersion || CKVersionHelper::Compare(strVersion, pRow->strMinimumVersion) >= 0)
        return;
    throw InvalidVersion(frame).With(L"Name", pRow->strName).With(L"MinimumVersionRequired", pRow->strMinimumVersion);
}

} // namespace

std::wstring CQTranscodeGraphUtils::GetFilterName(REFCLSID clsid)
{
    return kSource.Traced(L"GetFilterName", [&]() -> std::wstring {
        const KnownFilter* pRow = FindKnownFilter(clsid);
        return pRow ? pRow->strName : L"";
    });
}

// A null filter is refused, but a filter that fails to give its information only yields an empty
// name.
std::wstring CQTranscodeGraphUtils::GetFilterName1(const CFilterPtr& pFilter)
{
    return Overload(L"GetFilterName", L"1", [&](const CKFrame& frame) {
        frame.Require(pFilter);
        return QueryName(pFilter).value_or(L"");
    });
}

std::wstring CQTranscodeGraphUtils::GetFilterName2(const CPinPtr& pPin)
{
    return Overload(L"GetFilterName", L"2", [&](const CKFrame& frame) {
        frame.Require(pPin);
        // A pin may have no owner to report, which gives an empty name as well.
        const CFilterPtr pOwner = InfoOf(pPin).pOwner;
        return pOwner ? QueryName(pOwner).value_or(L"") : L"";
    });
}

std::wstring CQTranscodeGraphUtils::GetPinName(const CPinPtr& pPin)
{
    return kSource.Traced(L"GetPinName", [&](const CKFrame& frame) {
        frame.Require(pPin);
        return InfoOf(pPin).strName;
    });
}

CFilterPtr CQTranscodeGraphUtils::GetFilter(const CGraphPtr& pGraph, REFCLSID clsid)
{
    return Overload(L"GetFilter", L"1", [&]() -> CFilterPtr {
        if (!pGraph)
            return nullptr;
        // A class without a row has no name to search for, so the graph is not asked at all.
        const std::wstring strName = GetFilterName(clsid);
        return strName.empty() ? nullptr : FindByName(pGraph, strName);
    });
}

CFilterPtr CQTranscodeGraphUtils::GetFilter(const CGraphPtr& pGraph, const std::wstring& strName)
{
    return Overload(L"GetFilter", L"1", [&] { return pGraph ? FindByName(pGraph, strName) : nullptr; });
}

void CQTranscodeGraphUtils::EnumFilters(const CComPtr<IFilterGraph>& pGraph)
{
    kSource.Guard(L"EnumFilters", [&] {
        CComPtr<IEnumFilters> pEnum;
        if (FAILED(pGraph->EnumFilters(pEnum.Put())))
            return;
        std::wstring strList = L"Filters in graph:\n";
        // A filter that cannot tell its name still gets a line, so the log shows as many lines as
        // there are filters.
        for (const CFilterPtr& pFilter : Drain<IBaseFilter>(pEnum))
            strList += QueryName(pFilter).value_or(L"Unknown (failed to get FilterInfo)") + L'\n';
        // The list is passed as an argument and not as the format, because filter names may
        // contain percent signs.
        CKLogging::Log(kLogDebug, L"%s", strList.c_str());
    });
}

void CQTranscodeGraphUtils::ClockOff(const CGraphPtr& pGraph)
{
    kSource.Traced(L"ClockOff", [&](const CKFrame& frame) {
        frame.Require(pGraph);
        // Without a reference clock the graph does not pace samples by their time stamps, so it
        // can run as fast as its filters allow.
        pGraph.As<IMediaFilter>()->SetSyncSource(nullptr);
    });
}

void CQTranscodeGraphUtils::CheckFilterVersion(const CFilterPtr& pFilter)
{
    kSource.Traced(L"CheckFilterVersion", [&](const CKFrame& frame) {
        CLSID clsid{};
        // A null filter, or one that does not tell its class, passes unchecked.
        if (!pFilter || FAILED(pFilter->GetClassID(&clsid)))
            return;
        // Declared outside the check so that the handler below can report it. It is still empty if
        // reading the version failed.
        std::wstring strVersion;
        const auto check = [&] {
            strVersion = ReadVersion(frame, pFilter);
            if (strVersion != L"HEAD") // a development build
                RequireMinimumVersion(frame, clsid, strVersion);
        };
        // A filter that is too old thus fails with four parameters: its table name and required
        // minimum from RequireMinimumVersion, and the current version and class id from here.
        frame.Annotated(check, [&](CKException& exception) {
            exception.AddParameter(L"CurrentVersion", strVersion);
            exception.AddParameter(L"CLSID", CKGUID::GUIDToString(clsid, false));
        });
    });
}
