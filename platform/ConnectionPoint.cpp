#include "platform/ConnectionPoint.h"

#include "platform/ComObject.h"

#include <olectl.h>

#include <algorithm>
#include <vector>

namespace {

struct SConnection {
    CComPtr<IUnknown> pSink;
    DWORD nCookie;
};

// An element as an enumerator hands it out, with a reference for the caller.
CONNECTDATA HandOut(SConnection connection)
{
    return {connection.pSink.Detach(), connection.nCookie};
}

IConnectionPoint* HandOut(CComPtr<IConnectionPoint> pPoint)
{
    return pPoint.Detach();
}

// Enumerates a list as it was when the enumerator was made.
template <class Interface, class Element>
class CSnapshot : public CComObjectRoot, public Interface {
public:
    static HRESULT Make(Interface** ppEnum, const std::vector<Element>& elements, size_t nNext = 0)
    {
        return CComObject<CSnapshot>::CreateInstance(nullptr, __uuidof(Interface), reinterpret_cast<void**>(ppEnum),
                                                     elements, nNext);
    }

    CSnapshot(std::vector<Element> elements, size_t nNext) : m_Elements(std::move(elements)), m_nNext(nNext) {}

    HRESULT InternalQueryInterface(REFIID riid, void** ppv) { return QueryAmong<Interface>(this, riid, ppv); }

    STDMETHODIMP Next(ULONG nWanted, decltype(HandOut(Element()))* pElements, ULONG* pnFetched) override
    {
        if (!pElements || (nWanted != 1 && !pnFetched))
            return E_POINTER;
        const std::scoped_lock lock(GetRootLock());
        ULONG nFetched = 0;
        while (nFetched < nWanted && m_nNext < m_Elements.size())
            pElements[nFetched++] = HandOut(m_Elements[m_nNext++]);
        if (pnFetched)
            *pnFetched = nFetched;
        return nFetched == nWanted ? S_OK : S_FALSE;
    }

    STDMETHODIMP Skip(ULONG nWanted) override
    {
        const std::scoped_lock lock(GetRootLock());
        const size_t nSkipped = std::min<size_t>(nWanted, m_Elements.size() - m_nNext);
        m_nNext += nSkipped;
        return nSkipped == nWanted ? S_OK : S_FALSE;
    }

    STDMETHODIMP Reset() override
    {
        const std::scoped_lock lock(GetRootLock());
        m_nNext = 0;
        return S_OK;
    }

    STDMETHODIMP Clone(Interface** ppEnum) override
    {
        const std::scoped_lock lock(GetRootLock());
        return Make(ppEnum, m_Elements, m_nNext);
    }

private:
    const std::vector<Element> m_Elements;
    size_t m_nNext;
};

} // namespace

STDMETHODIMP CConnectionPointContainer::EnumConnectionPoints(IEnumConnectionPoints** ppEnum)
{
    return ComCall(
        [&] { return CSnapshot<IEnumConnectionPoints, CComPtr<IConnectionPoint>>::Make(ppEnum, {&m_Point}); });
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
        for (const auto& [nCookie, pSink] : m_Owner.m_Sinks)
            connections.push_back({pSink, nCookie});
        return CSnapshot<IEnumConnections, SConnection>::Make(ppEnum, connections);
    });
}
