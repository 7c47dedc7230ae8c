// Preparing a job: the choice of a graph builder by output format, input kind and codec vendor.
#include "qtranscoder/QTranscoderObj.h"

#include "foundation/KCOMUtilities.h"
#include "platform/WideString.h"
#include "qtranscoder/QCodecVendor.h"
#include "qtranscoder/QTranscodeGraphs.h"
#include "qtranscoder/QTranscodeUtils.h"

#include <span>

namespace {

using Builder = void (*)(const CGraphPtr& pGraph, const CComPtr<IQTranscodeItemInt>& pItem);

// One kind of input, with the function that fills the graph for each of the two codec vendors.
struct SBuilderRow {
    EQTranscodeInputFormat eInput;
    Builder dicas;
    Builder aricent;
};

// WMV and WMA share the ASF builders, and MP4 and 3GPP share the MP4 ones. An input without a row,
// such as MP3, cannot become MP4.
constexpr SBuilderRow kMP4Builders[] = {
    {EQTranscodeInputFormat_MPEG, CQTranscodeGraphs::DicasMPEG2MP4, CQTranscodeGraphs::AricentMPEG2MP4},
    {EQTranscodeInputFormat_MP4, CQTranscodeGraphs::DicasMP42MP4, CQTranscodeGraphs::AricentMP42MP4},
    {EQTranscodeInputFormat_AVI, CQTranscodeGraphs::DicasAVI2MP4, CQTranscodeGraphs::AricentAVI2MP4},
    {EQTranscodeInputFormat_WMV, CQTranscodeGraphs::DicasASF2MP4, CQTranscodeGraphs::AricentASF2MP4},
    {EQTranscodeInputFormat_WMA, CQTranscodeGraphs::DicasASF2MP4, CQTranscodeGraphs::AricentASF2MP4},
    {EQTranscodeInputFormat_3GPP, CQTranscodeGraphs::DicasMP42MP4, CQTranscodeGraphs::AricentMP42MP4},
};

// MPEG and AVI have no row here, so their sound cannot be extracted to AAC, although both can be
// turned into MP4.
constexpr SBuilderRow kAACBuilders[] = {
    {EQTranscodeInputFormat_MP3, CQTranscodeGraphs::DicasMP32AAC, CQTranscodeGraphs::AricentMP32AAC},
    {EQTranscodeInputFormat_WAV, CQTranscodeGraphs::DicasWAV2AAC, CQTranscodeGraphs::AricentWAV2AAC},
    {EQTranscodeInputFormat_MP4, CQTranscodeGraphs::DicasMP42AAC, CQTranscodeGraphs::AricentMP42AAC},
    {EQTranscodeInputFormat_AMR, CQTranscodeGraphs::DicasAMR2AAC, CQTranscodeGraphs::AricentAMR2AAC},
    {EQTranscodeInputFormat_WMV, CQTranscodeGraphs::DicasASF2AAC, CQTranscodeGraphs::AricentASF2AAC},
    {EQTranscodeInputFormat_WMA, CQTranscodeGraphs::DicasASF2AAC, CQTranscodeGraphs::AricentASF2AAC},
    {EQTranscodeInputFormat_3GPP, CQTranscodeGraphs::DicasMP42AAC, CQTranscodeGraphs::AricentMP42AAC},
};

// Fills the graph. False if the table has no builder for this vendor and this kind of input.
bool BuildByTable(std::span<const SBuilderRow> table, const std::wstring& strVendor, const CGraphPtr& pGraph,
                  const CComPtr<IQTranscodeItemInt>& pItem)
{
    // The vendor's name is compared without regard to case. Any other name ends the search before
    // the input is even examined.
    const bool bDicas = EqualsNoCase(strVendor, kVendorDicas);
    if (!bDicas && !EqualsNoCase(strVendor, kVendorAricent))
        return false;

    const EQTranscodeInputFormat eInput = CQTranscodeUtils::GetInputFormat(pItem);
    for (const SBuilderRow& row : table) {
        if (row.eInput == eInput) {
            (bDicas ? row.dicas : row.aricent)(pGraph, pItem);
            // A builder returns nothing, so true means only that it came back without throwing.
            // Its failures pass through here as exceptions, and Select turns them into false.
            return true;
        }
    }
    return false;
}

// The answer of a selection. One that fails is logged, and makes the job not supported.
template <class Selection>
bool Select(const CKFrame& frame, Selection&& select, SKLine line = {})
{
    frame.TraceEntry();
    // Starts as false and is assigned only when the selection returns, so an exception leaves the
    // answer at not supported.
    bool bSupported = false;
    frame.TryLogged([&] { bSupported = select(); }, nullptr, line);
    return bSupported;
}

} // namespace

// Must come before Execute, which takes the graph filled here and runs it. False means that the
// job is not supported; nothing has been started by then.
bool CQTranscoder::Prepare()
{
    return kSource.Traced(L"Prepare", [&](const CKFrame& frame) {
        RequireInitialised(frame);
        // The MP4 and AAC builders fill m_pGraph, so it has to exist before the switch. Image jobs
        // go without one, and Execute hands them to HandleImage before it touches the graph.
        if (!IsImageJob())
            CreateGraph();

        // The output format chooses only the table. The row comes from the input and the column
        // from the vendor, so an MP3 file going to AAC_128 with the dicas codec ends up in
        // DicasMP32AAC.
        switch (m_pItem.Read(&IQTranscodeItemInt::get_Format)) {
        case EQTranscodeOutFormat_MPEG4_QCIF_15_192:
        case EQTranscodeOutFormat_MPEG4_QVGA_15_384:
        case EQTranscodeOutFormat_MPEG4_QVGA_15_384_AVC:
        case EQTranscodeOutFormat_MPEG4_QVGA_30_768_AVC:
        case EQTranscodeOutFormat_MPEG4_VGA_15_960_AVC:
        case EQTranscodeOutFormat_MPEG4:
        case EQTranscodeOutFormat_MPEG4_AVC:
            return BuildMP4Graph();
        case EQTranscodeOutFormat_AAC:
        case EQTranscodeOutFormat_AAC_64:
        case EQTranscodeOutFormat_AAC_128:
        case EQTranscodeOutFormat_AAC_192:
            return BuildAACGraph();
        case EQTranscodeOutFormat_JPG:
        case EQTranscodeOutFormat_BMP:
        case EQTranscodeOutFormat_PNG:
        case EQTranscodeOutFormat_GIF:
            return BuildIMGGraph();
        default:
            return false;
        }
    });
}

// Each call puts a new, empty graph into m_pGraph. Execute and the graph controls later ask this
// same object for its control, event and seeking interfaces.
void CQTranscoder::CreateGraph()
{
    kSource.Traced(L"CreateGraph", [&] {
        m_pGraph = CKCOMUtils::CreateObject(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER).As<IGraphBuilder>();
    });
}

// Gives up only the reference in m_pGraph. By COM's rules the graph itself lives until its last
// interface is released, so one held elsewhere would keep it alive.
void CQTranscoder::ReleaseGraph()
{
    kSource.Traced(L"ReleaseGraph", [&] { m_pGraph.Reset(); });
}

bool CQTranscoder::BuildMP4Graph()
{
    // The selection runs inside Select, so a builder that throws makes this job unsupported
    // instead of making Prepare fail.
    return Select(kSource.Frame(L"BuildMP4Graph"),
                  [&] { return BuildByTable(kMP4Builders, m_strCodecName, m_pGraph, m_pItem); });
}

bool CQTranscoder::BuildAACGraph()
{
    return Select(kSource.Frame(L"BuildAACGraph"),
                  [&] { return BuildByTable(kAACBuilders, m_strCodecName, m_pGraph, m_pItem); });
}

// Builds nothing, despite its name: it only checks that the input is an image. The conversion
// itself is done by HandleImage.
bool CQTranscoder::BuildIMGGraph()
{
    return Select(kSource.Frame(L"BuildIMGGraph"), [&] {
        const EQTranscodeInputFormat eInput = CQTranscodeUtils::GetInputFormat(m_pItem);
        // Relies on the order of the enumeration: the image kinds must be consecutive, with JPEG
        // first and GIF last. A kind numbered outside that range would be refused.
        return eInput >= EQTranscodeInputFormat_JPEG && eInput <= EQTranscodeInputFormat_GIF;
    });
}
