// The filter graph manager that is registered under Wine.
#include "standins/filter/Renderer.h"
#include "tests/windows/support/Com.h"

#include <gtest/gtest.h>

#include <future>

namespace {

// Completion is triggered by hand, and the stream position stays at the value given at
// construction, so a test needs no media data.
class CSink : public CRenderer<CFilter> {
public:
    explicit CSink(REFERENCE_TIME nPosition) : CRenderer(CLSID_NULL), m_nPosition(nPosition) {}

    using CRenderer::Complete;
    REFERENCE_TIME GetStreamPosition() override { return m_nPosition; }

private:
    REFERENCE_TIME m_nPosition;
};

class WineGraph : public testing::Test {
protected:
    WineGraph()
    {
        ThrowIfFailed(m_pGraph->AddFilter(m_pAhead, L"ahead"));
        ThrowIfFailed(m_pGraph->AddFilter(m_pBehind, L"behind"));
        // With no sync source the graph runs without a reference clock.
        ThrowIfFailed(m_pGraph.As<IMediaFilter>()->SetSyncSource(nullptr));
        ThrowIfFailed(m_pGraph.As<IMediaControl>()->Run());
    }

    // The event code, or the failure.
    long Wait(long nTimeout) const
    {
        long nCode = 0;
        const HRESULT hr = m_pGraph.As<IMediaEvent>()->WaitForCompletion(nTimeout, &nCode);
        // Both kinds of result fit in one long without clashing: failures are negative, as E_ABORT
        // is on a timeout, while event codes such as EC_COMPLETE are positive.
        return SUCCEEDED(hr) ? nCode : hr;
    }

    // Declared first so that it is constructed before the COM objects below and destroyed after
    // them.
    CComApartment m_Apartment;
    CComPtr<CComObject<CSink>> m_pAhead = CComObject<CSink>::Create(700);
    CComPtr<CComObject<CSink>> m_pBehind = CComObject<CSink>::Create(300);
    CComPtr<IGraphBuilder> m_pGraph = CComPtr<IGraphBuilder>::Create(CLSID_FilterGraph);
};

TEST_F(WineGraph, CompletesWithItsLastSinkEvenAcrossAPause)
{
    m_pAhead->Complete();
    // One of two sinks is still outstanding, so the wait runs out its 50 ms.
    EXPECT_EQ(Wait(50), E_ABORT);
    m_pBehind->Complete();

    m_pGraph.As<IMediaControl>()->Pause();
    EXPECT_EQ(Wait(0), VFW_E_WRONG_STATE);
    m_pGraph.As<IMediaControl>()->Run();
    EXPECT_EQ(Wait(0), EC_COMPLETE);
}

TEST_F(WineGraph, AnAbortEndsAWaitThatIsUnderWay)
{
    auto wait = std::async(std::launch::async, [&] { return Wait(INFINITE); });
    // Gives the other thread time to enter its wait before the failure is raised.
    wait.wait_for(std::chrono::milliseconds(50));
    m_pAhead->Fail(E_FAIL);
    EXPECT_EQ(wait.get(), EC_ERRORABORT);
}

TEST_F(WineGraph, AnAbortOutlastsAPauseAndWinsOverCompletion)
{
    m_pAhead->Fail(E_FAIL);
    m_pAhead->Complete();
    m_pBehind->Complete();

    m_pGraph.As<IMediaControl>()->Pause();
    EXPECT_EQ(Wait(0), VFW_E_WRONG_STATE);
    m_pGraph.As<IMediaControl>()->Run();
    EXPECT_EQ(Wait(0), EC_ERRORABORT);
}

TEST_F(WineGraph, IsWhereItsHindmostSinkIs)
{
    // The sinks report 700 and 300, and the graph takes the smaller.
    EXPECT_EQ(m_pGraph.As<IMediaSeeking>().Read(&IMediaSeeking::GetCurrentPosition), 300);
}

TEST_F(WineGraph, FiltersSeeTheHostsGraphUntilItsLastRelease)
{
    FILTER_INFO info{};
    m_pAhead->QueryFilterInfo(&info);
    // COM identity holds only between IUnknown pointers, so both sides are queried for it.
    EXPECT_EQ(CComPtr<IFilterGraph>::Adopt(info.pGraph).As<IUnknown>().Get(), m_pGraph.As<IUnknown>().Get());

    // Detach keeps the fixture's destructor from releasing again; a count of zero shows that the
    // filters hold no counted reference to the graph.
    EXPECT_EQ(m_pGraph.Detach()->Release(), 0U);

    EXPECT_TRUE(m_pAhead->IsStopped());
    EXPECT_EQ(m_pAhead.Detach()->Release(), 0U);
}

} // namespace
