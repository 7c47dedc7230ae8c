/*
 * Provides what the graph tests share: fake media types, transcoding items, error records as text,
 * and a fixture that owns a filter graph. The fixture's hook sends GetVersionExW to a function
 * that answers from one global flag, so a test can change the Windows version as it runs.
 * NewGraph() replaces the graph and the captured log together, which ties the messages that
 * LogWith() finds to the current graph.
 */
#include "tests/windows/graphs/GraphTest.h"

#include "platform/WideString.h"
#include "qtranscoder/QTranscodeItem.h"
#include "tests/windows/support/ErrorRecord.h"

namespace {

bool g_bVistaOrNewer = false;

BOOL WINAPI GetChosenVersion(OSVERSIONINFOW* pInfo)
{
    pInfo->dwMajorVersion = g_bVistaOrNewer ? 6 : 5;
    return TRUE;
}

} // namespace

CMediaType FakeType(REFGUID majorType, BYTE nSubType)
{
    GUID subType = "FA4E0000-6D1B-4F0A-8C55-31B7E2A90D64"_guid;
    // Each number gives a subtype of its own: 4 makes the first part FA4E0004.
    subType.Data1 += nSubType;
    return {majorType, subType};
}

SFake Transform(const std::string& strLabel, const CMediaType& in, const CMediaType& out)
{
    return {strLabel, {{L"In", in}}, {{L"Out", out}}};
}

CComPtr<IQTranscodeItemInt> MakeItem(const SJob& job)
{
    CComPtr<IQTranscodeItemInt> pItem = CComObject<CQTranscodeItem>::Create();
    VARIANT_BOOL bDone = VARIANT_FALSE;
    pItem.Check(pItem->put_InFile(_bstr_t(L"C:\\in.media")));
    pItem.Check(pItem->put_OutFile(_bstr_t(L"C:\\out.mp4")));
    pItem.Check(pItem->put_Format(job.nFormat));
    // The job's one bit rate serves both the sound and the picture.
    pItem.Check(pItem->SetAudioParams(job.nBitrate, _variant_t(job.nAudioStreams), &bDone));
    pItem.Check(pItem->SetVideoParams(job.nWidth, job.nHeight, job.fFramerate, job.nBitrate, &bDone));
    return pItem;
}

CTexts FailureOf(const std::function<void()>& call)
{
    CTexts entries;
    for (const SErrorEntry& entry : RecordRaisedBy(call).entries) {
        const bool bTrace = entry.nCode == EKError_StackTrace;
        // Failed results are negative and read as hexadecimal, E_ACCESSDENIED as 0x80070005;
        // positive codes read as decimal numbers.
        std::wstring strText = bTrace ? L"via" : Format(entry.nCode < 0 ? L"0x%08X" : L"%d", entry.nCode);
        strText += L" " + entry.strFunction;
        for (const auto& [strName, strValue] : entry.parameters)
            strText += Format(L" %s=%s", strName.c_str(), strValue.c_str());
        entries.push_back(ToMultiByte(strText));
    }
    return entries;
}

CGraphTest::CGraphTest() : m_VersionHook(GetVersionExW, GetChosenVersion)
{
    // The flag is global and would keep its value from the test before.
    RunOnVista(false);
    NewGraph();
}

void CGraphTest::RunOnVista(bool bVistaOrNewer)
{
    g_bVistaOrNewer = bVistaOrNewer;
}

CTexts CGraphTest::LogWith(const std::string& strText) const
{
    CTexts messages;
    for (const std::wstring& strMessage : m_Log.Lines(L"DEBUG")) {
        // An empty text is found in every message, so LogWith("") returns all DEBUG messages.
        if (strMessage.find(FromMultiByte(strText)) != std::wstring::npos)
            messages.push_back(ToMultiByte(strMessage));
    }
    return messages;
}

void CGraphTest::NewGraph()
{
    m_pGraph = CGraphPtr::Create(CLSID_FilterGraph);
    m_Log = {};
}

CFilterPtr CGraphTest::Add(const SFake& plan)
{
    CFilterPtr pFilter = MakeFakeFilter(plan);
    ThrowIfFailed(m_pGraph->AddFilter(pFilter, FromMultiByte(plan.strLabel).c_str()));
    return pFilter;
}
