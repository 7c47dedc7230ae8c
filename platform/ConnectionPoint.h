// The connection-point container of an object that has one source interface, with its one connection point.
#pragma once

#include "platform/ComPtr.h"
#include "platform/CriticalSection.h"

#include <ocidl.h>

#include <map>

class CConnectionPointContainer : public IConnectionPointContainer {
public:
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
    STDMETHODIMP FindConnectionPoint(REFIID riid, IConnectionPoint** ppPoint) override;

protected:
    // The lock, which is the object's own, guards the list of sinks. No sink is queried or released under it.
    CConnectionPointContainer(REFIID iidSink, CComAutoCriticalSection& lock) : m_iidSink(iidSink), m_Lock(lock) {}
    ~CConnectionPointContainer() = default;

    // The connection point's methods of the same names.
    virtual HRESULT Advise(IUnknown* pSink, DWORD* pnCookie) noexcept;
    virtual HRESULT Unadvise(DWORD nCookie) noexcept;

private:
    // The point has an identity of its own, but lives as long as its container.
    class CPoint final : public IConnectionPoint {
    public:
        explicit CPoint(CConnectionPointContainer& owner) : m_Owner(owner) {}

        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
        STDMETHODIMP_(ULONG) AddRef() override { return m_Owner.AddRef(); }
        STDMETHODIMP_(ULONG) Release() override { return m_Owner.Release(); }

        STDMETHODIMP GetConnectionInterface(IID* pIID) override;
        STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** ppContainer) override;
        STDMETHODIMP Advise(IUnknown* pSink, DWORD* pnCookie) override { return m_Owner.Advise(pSink, pnCookie); }
        STDMETHODIMP Unadvise(DWORD nCookie) override { return m_Owner.Unadvise(nCookie); }
        STDMETHODIMP EnumConnections(IEnumConnections** ppEnum) override;

    private:
        CConnectionPointContainer& m_Owner;
    };

    const IID m_iidSink;
    CComAutoCriticalSection& m_Lock;
    std::map<DWORD, CComPtr<IUnknown>> m_Sinks;
    // Cookies are not reused, so a late Unadvise cannot remove another's sink.
    DWORD m_nLastCookie = 0;
    CPoint m_Point{*this};
};
