#include "platform/ConnectionPoint.h"

#include "platform/Enumerator.h"

#include <olectl.h>

namespace {

struct SConnection {
    CComPtr<IUnknown> pSink;
    DWORD nCookie;
};

CONNECTDATA HandOut(SConnection connection)
{
    return {connection.pSink.Detach(), connection.nCookie};
}

} // namespace

STDMETHODIMP CConnectionPointContainer::EnumConnectionPoints(IEnumConnectionPoints** ppEnum)
{
    return ComCall([&] { CEnumerator<IEnumConnectionPoints, CComPtr<IConnectionPoint>>::Make({&m_Point}, ppEnum); });
}

STDMETHODIMP CConnectionPointContainer::FindConnectionPoint(REFIID riid, IConnectionPoint** ppPoint)
{
    return ComCall([&] {
        Deref(ppPoint) = nullptr;
        return riid == m_iidSink ? m_Point.QueryInterface(IID_PPV_ARGS(ppPoint)) : CONNECT_E_NOCONNECTION;
    });
}

HRESULT CConnectionPointContainer::Advise(IUnknown* pSink, DWORD* pnCookie) noexcept
{
    const HRESULT hr = ComCall([&] {
        Deref(pnCookie) = 0;
        CComPtr<IUnknown> pTypedSink;
        ThrowIfFailed(Deref(pSink).QueryInterface(m_iidSink, pTypedSink.PutVoid()));

        const std::scoped_lock lock(m_Lock);
        m_Sinks.emplace(++m_nLastCookie, pTypedSink);
        *pnCookie = m_nLastCookie;
    });
    if (hr == E_NOINTERFACE)
        return CONNECT_E_CANNOTCONNECT;
    return hr == E_OUTOFMEMORY ? CONNECT_E_ADVISELIMIT : hr;
}

HRESULT CConnectionPointContainer::Unadvise(DWORD nCookie) noexcept
{
    decltype(m_Sinks)::node_type removed; // outlives the lock
    const std::scoped_lock lock(m_Lock);
    removed = m_Sinks.extract(nCookie);
    return removed ? S_OK : CONNECT_E_NOCONNECTION;
}

STDMETHODIMP CConnectionPointContainer::CPoint::QueryInterface(REFIID riid, void** ppv)
{
    return ComCall([&] {
        Deref(ppv) = nullptr;
        return QueryAmong<IUnknown, IConnectionPoint>(this, riid, ppv);
    });
}

STDMETHODIMP CConnectionPointContainer::CPoint::GetConnectionInterface(IID* pIID)
{
    return ComCall([&] { Deref(pIID) = m_Owner.m_iidSink; });
}

STDMETHODIMP CConnectionPointContainer::CPoint::GetConnectionPointContainer(IConnectionPointContainer** ppContainer)
{
    return m_Owner.QueryInterface(IID_PPV_ARGS(ppContainer));
}

STDMETHODIMP CConnectionPointContainer::CPoint::EnumConnections(IEnumConnections** ppEnum)
{
    return ComCall([&] {
        std::vector<SConnection> connections;
        const std::scoped_lock lock(m_Owner.m_Lock);
        connections.reserve(m_Owner.m_Sinks.size());
        for (const auto& [nCookie, pSink] : m_Owner.m_Sinks)
            connections.push_back({pSink, nCookie});
        CEnumerator<IEnumConnections, SConnection>::Make(connections, ppEnum);
    });
}
