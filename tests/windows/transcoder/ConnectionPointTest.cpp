// The transcoder's connection point, and how it keeps the event dispatcher in step.
#include "tests/windows/transcoder/TranscoderFixture.h"

#include <gtest/gtest-spi.h>
#include <olectl.h>

using namespace testing;

namespace {

// The point and the sink are read from the base fixture's transcoder, whose listener is advised
// before these members are built; without a connection, begin() would have nothing to give.
class ConnectionPoint : public CTranscoderFixture {
protected:
    // The result of FindConnectionPoint is dropped, so a failed lookup shows only as an empty
    // pointer.
    static CComPtr<IConnectionPoint> PointOf(const CComPtr<IQTranscoder>& pTranscoder)
    {
        CComPtr<IConnectionPoint> pPoint;
        pTranscoder.As<IConnectionPointContainer>()->FindConnectionPoint(DIID__QEventListener, pPoint.Put());
        return pPoint;
    }

    // Keyed by cookie, so begin() is the connection with the lowest cookie. Next hands over a
    // reference with each pUnk, which Adopt takes without adding another.
    static std::map<DWORD, CComPtr<IUnknown>> SinksOf(const CComPtr<IConnectionPoint>& pPoint)
    {
        std::map<DWORD, CComPtr<IUnknown>> sinks;
        const auto pEnum = pPoint.Read(&IConnectionPoint::EnumConnections);
        for (CONNECTDATA data{}; pEnum->Next(1, &data, nullptr) == S_OK;)
            sinks[data.dwCookie] = CComPtr<IUnknown>::Adopt(data.pUnk);
        return sinks;
    }

    CComPtr<IConnectionPoint> m_pPoint = PointOf(m_pTranscoder);
    // The fixture's own listener.
    CComPtr<IUnknown> m_pSink = SinksOf(m_pPoint).begin()->second;
};

TEST_F(ConnectionPoint, IsTheOnlyOneAndHasAnIdentityOfItsOwn)
{
    const auto pContainer = m_pPoint.Read(&IConnectionPoint::GetConnectionPointContainer);
    EXPECT_EQ(pContainer.As<IQTranscoder>().Get(), m_pTranscoder.Get());
    EXPECT_EQ(m_pPoint.Read(&IConnectionPoint::GetConnectionInterface), DIID__QEventListener);
    // Neither object answers for the other, though the point leads back to its container. Lacking
    // IMarshal, the transcoder gets COM's standard marshaling when it crosses apartments.
    EXPECT_FALSE(m_pPoint.As<IQTranscoder>() || m_pTranscoder.As<IConnectionPoint>() || m_pTranscoder.As<IMarshal>());

    CComPtr<IConnectionPoint> pOther;
    EXPECT_EQ(pContainer->FindConnectionPoint(IID_IQTranscoder, pOther.Put()), CONNECT_E_NOCONNECTION);
    const auto points = Drain<IConnectionPoint>(pContainer.Read(&IConnectionPointContainer::EnumConnectionPoints));
    ASSERT_EQ(points.size(), 1U);
    EXPECT_EQ(points[0].Get(), m_pPoint.Get());
}

TEST_F(ConnectionPoint, RefusesWhatIsNoListenerAndCookiesThatItDidNotGive)
{
    // Starts as something other than 0, so that the check below proves that the refused Advise
    // cleared it.
    DWORD nCookie = 7;
    EXPECT_EQ(m_pPoint->Advise(m_pTranscoder, &nCookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(nCookie, 0U);
    EXPECT_EQ(m_pPoint->Advise(nullptr, &nCookie), E_POINTER);
    EXPECT_EQ(m_pPoint->Advise(m_pSink, nullptr), E_POINTER);
    EXPECT_EQ(m_pPoint->Unadvise(99), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(SinksOf(m_pPoint).size(), 1U);
}

TEST_F(ConnectionPoint, AListenerMayLeaveFromInsideAnEvent)
{
    const CEventRecorder staying(m_pTranscoder);
    // The lowest cookie belongs to the fixture's listener, advised before the other one. It hears
    // nothing after Started, while the other receives all three events of the run.
    OnEvent("Started", [&] { EXPECT_EQ(m_pPoint->Unadvise(SinksOf(m_pPoint).begin()->first), S_OK); });

    Run();

    EXPECT_EQ(TakeEventNames(), CNames{"Started"});
    EXPECT_EQ(staying.GetEvents().size(), 3U);
    EXPECT_EQ(SinksOf(m_pPoint).size(), 1U);
}

// The event component drops what a listener returns, so the host has to bring its failures back to the test.
TEST_F(ConnectionPoint, WhatFailsInAListenerFailsTheTest)
{
    // Only the first event makes the hook throw, so the second run completes, which also shows
    // that a failure is rethrown once and then forgotten.
    bool bThrown = false;
    const CEventRecorder throwing(m_pTranscoder, [&](const STranscodeEvent&) {
        if (!std::exchange(bThrown, true))
            throw std::runtime_error("a listener's check");
    });
    EXPECT_THROW(Run(), std::runtime_error);
    EXPECT_EQ(Run(), EQTranscodeResult_Completed);

    // A pause from another thread tells of itself there.
    m_Script.nPolls = 1;
    DWORD nListenerThread = 0;
    OnEvent("Progress", [&] { EXPECT_TRUE(OnAnotherThread([&] { return Pause(); }).get() && Continue()); });
    OnEvent("Paused", [&] {
        nListenerThread = GetCurrentThreadId();
        ADD_FAILURE() << "a listener's check";
    });
    // The check fails on the thread that called Pause, and the plain form of this macro would
    // catch only failures of the current thread.
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(Run(), "a listener's check");
    EXPECT_NE(nListenerThread, GetCurrentThreadId());
}

TEST_F(ConnectionPoint, WithoutADispatcherNothingIsAdvisedAndNoJobRuns)
{
    // The fake class has to be in place before the new transcoder is created. Replacing
    // m_pTranscoder points the fixture's helpers at that one, while m_pSink keeps the old listener
    // usable as an argument.
    const CFakeClass absent(CLSID_QEventDispatcher, REGDB_E_CLASSNOTREG);
    m_pTranscoder = CComPtr<IQTranscoder>::Create(CLSID_QTranscoder);

    DWORD nCookie = 0;
    EXPECT_EQ(PointOf(m_pTranscoder)->Advise(m_pSink, &nCookie), REGDB_E_CLASSNOTREG);
    EXPECT_THAT(SinksOf(PointOf(m_pTranscoder)), IsEmpty());

    // The job fails before it reaches DirectShow: no fake notes a call, and no job is left for
    // Abort to take.
    EXPECT_THAT(RunToFailure().Functions(), Contains(L"CQEventDispatcher<class CQTranscoder>::GetEventDispatcher"));
    EXPECT_THAT(m_Fakes.TakeCalls(), IsEmpty());
    EXPECT_FALSE(Abort());
}

} // namespace
