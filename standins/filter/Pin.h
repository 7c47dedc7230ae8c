// The pins of a CFilter. A pin lives as long as its filter and shares its reference count. Connections change only
// under the filter's state lock and while it is stopped, so streaming threads read them without a lock.
#pragma once

#include "standins/filter/Seeking.h"

#include <atomic>
#include <string>

class CFilter;

class CPin : public IPin {
public:
    CPin(CFilter& filter, PIN_DIRECTION direction, std::wstring strId);
    CPin(const CPin&) = delete;
    CPin& operator=(const CPin&) = delete;
    virtual ~CPin() = default;

    const std::wstring& GetId() const noexcept { return m_strId; }
    PIN_DIRECTION GetDirection() const noexcept { return m_Direction; }
    bool IsConnected() const noexcept { return m_pPeer != nullptr; }
    const CComPtr<IPin>& GetPeer() const noexcept { return m_pPeer; }
    const CMediaType& GetType() const noexcept { return m_Type; }

    // The filter leaves the stopped state, or returns to it.
    virtual void Activate() {}
    virtual void Deactivate() noexcept {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP Disconnect() override;
    STDMETHODIMP ConnectedTo(IPin** ppPeer) override;
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* pType) override;
    STDMETHODIMP QueryPinInfo(PIN_INFO* pInfo) override;
    STDMETHODIMP QueryDirection(PIN_DIRECTION* pDirection) override;
    STDMETHODIMP QueryId(LPWSTR* ppszId) override;
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* pType) override;
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
    STDMETHODIMP QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }

    // Each of these belongs to one direction.
    STDMETHODIMP Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }
    STDMETHODIMP ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }
    STDMETHODIMP EndOfStream() override { return E_UNEXPECTED; }
    STDMETHODIMP BeginFlush() override { return E_UNEXPECTED; }
    STDMETHODIMP EndFlush() override { return E_UNEXPECTED; }
    STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return E_UNEXPECTED; }

protected:
    virtual std::vector<CMediaType> Offers() { return {}; }
    virtual bool Accepts(const CMediaType& type) = 0;
    // Peer and type are set when this is called; an exception undoes the connection.
    virtual void OnConnected() {}
    virtual void OnDisconnected() noexcept {}

    void RequireFree() const;
    void Attach(IPin* pPeer, const CMediaType& type);
    void Detach() noexcept;

    CFilter& m_Filter;

private:
    const PIN_DIRECTION m_Direction;
    const std::wstring m_strId;
    CComPtr<IPin> m_pPeer;
    CMediaType m_Type;
};

// Gives a pin a second interface under the same identity.
template <class Interface, class Implementation = Interface>
class CPinWith : public CPin, public Implementation {
public:
    using CPin::CPin;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid != __uuidof(Interface) || !ppv)
            return CPin::QueryInterface(riid, ppv);
        AddRef();
        *ppv = static_cast<Interface*>(this);
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return CPin::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return CPin::Release(); }
};

class CInputPin : public CPinWith<IMemInputPin> {
public:
    CInputPin(CFilter& filter, std::wstring strId);

    STDMETHODIMP ReceiveConnection(IPin* pPeer, const AM_MEDIA_TYPE* pType) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

    // Other filters' output pins take it too: a sample of its own costs less than one from a pool that is shared
    // between threads.
    STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) override;
    STDMETHODIMP NotifyAllocator(IMemAllocator*, BOOL) override { return S_OK; }
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP ReceiveMultiple(IMediaSample** ppSamples, LONG nSamples, LONG* pnProcessed) override;
    STDMETHODIMP ReceiveCanBlock() override { return S_OK; }

protected:
    // Both run under the filter's streaming lock. S_FALSE asks for no more samples; an exception aborts the graph.
    virtual HRESULT OnSample(IMediaSample&) { return E_UNEXPECTED; }
    virtual void OnEndOfStream() {}

private:
    std::atomic<bool> m_bFlushing = false;
};

class COutputPin : public CPinWith<IMediaSeeking, CSeeking> {
public:
    COutputPin(CFilter& filter, std::wstring strId);

    // Hand a sample, or the end of the stream, to the peer. S_FALSE: no more samples are wanted.
    virtual HRESULT Deliver(const CComPtr<IMediaSample>& pSample);
    virtual HRESULT DeliverEndOfStream();

    STDMETHODIMP Connect(IPin* pPeer, const AM_MEDIA_TYPE* pWanted) override;

protected:
    bool Accepts(const CMediaType& type) override;
    void OnDisconnected() noexcept override { m_pTransport.Reset(); }
    REFERENCE_TIME Duration() override;
    REFERENCE_TIME Position() override;

private:
    HRESULT TryConnection(const CComPtr<IPin>& pPeer, const CMediaType& type);

    CComPtr<IMemInputPin> m_pTransport;
};
