#include "standins/filter/Pin.h"

#include "platform/Enumerator.h"
#include "standins/Fault.h"
#include "standins/filter/Filter.h"
#include "standins/filter/Sample.h"

// For the enumerator of media types. It stands outside the anonymous namespace, where the enumerator's template,
// which finds it by its argument's type, would not look.
static AM_MEDIA_TYPE* HandOut(CMediaType type)
{
    auto* pRecord = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!pRecord)
        ThrowComError(E_OUTOFMEMORY);
    *pRecord = type.Detach();
    return pRecord;
}

namespace {

// A null GUID in the wanted type stands for any.
bool Fits(const AM_MEDIA_TYPE& type, const AM_MEDIA_TYPE& wanted)
{
    const auto fits = [](REFGUID have, REFGUID want) { return want == GUID_NULL || want == have; };
    return fits(type.majortype, wanted.majortype) && fits(type.subtype, wanted.subtype)
           && fits(type.formattype, wanted.formattype);
}

} // namespace

CPin::CPin(CFilter& filter, PIN_DIRECTION direction, std::wstring strId)
    : m_Filter(filter), m_Direction(direction), m_strId(std::move(strId))
{
}

STDMETHODIMP CPin::QueryInterface(REFIID riid, void** ppv)
{
    return ComCall([&] {
        Deref(ppv) = nullptr;
        return QueryAmong<IUnknown, IPin>(this, riid, ppv);
    });
}

STDMETHODIMP_(ULONG) CPin::AddRef()
{
    return m_Filter.AddRef();
}

STDMETHODIMP_(ULONG) CPin::Release()
{
    return m_Filter.Release();
}

STDMETHODIMP CPin::Disconnect()
{
    return m_Filter.Locked([&] {
        if (!m_Filter.IsStopped())
            return VFW_E_NOT_STOPPED;
        if (!IsConnected())
            return S_FALSE;
        Detach();
        return S_OK;
    });
}

STDMETHODIMP CPin::ConnectedTo(IPin** ppPeer)
{
    return m_Filter.Locked([&] {
        IPin*& pPeer = Deref(ppPeer);
        pPeer = HandOut(m_pPeer);
        return IsConnected() ? S_OK : VFW_E_NOT_CONNECTED;
    });
}

STDMETHODIMP CPin::ConnectionMediaType(AM_MEDIA_TYPE* pType)
{
    return m_Filter.Locked([&] {
        AM_MEDIA_TYPE& type = Deref(pType);
        type = CMediaType(m_Type).Detach();
        return IsConnected() ? S_OK : VFW_E_NOT_CONNECTED;
    });
}

STDMETHODIMP CPin::QueryPinInfo(PIN_INFO* pInfo)
{
    return ComCall([&] {
        Deref(pInfo).dir = m_Direction;
        lstrcpynW(pInfo->achName, m_strId.c_str(), MAX_PIN_NAME);
        pInfo->pFilter = CComPtr<IBaseFilter>(&m_Filter).Detach();
    });
}

STDMETHODIMP CPin::QueryDirection(PIN_DIRECTION* pDirection)
{
    return ComCall([&] { Deref(pDirection) = m_Direction; });
}

STDMETHODIMP CPin::QueryId(LPWSTR* ppszId)
{
    return ComCall([&] { HandOutString(m_strId, ppszId); });
}

STDMETHODIMP CPin::QueryAccept(const AM_MEDIA_TYPE* pType)
{
    return m_Filter.Locked([&] { return Accepts(Deref(pType)) ? S_OK : S_FALSE; });
}

STDMETHODIMP CPin::EnumMediaTypes(IEnumMediaTypes** ppEnum)
{
    return m_Filter.Locked([&] { CEnumerator<IEnumMediaTypes, CMediaType>::Make(Offers(), ppEnum); });
}

void CPin::RequireFree() const
{
    if (IsConnected())
        ThrowComError(VFW_E_ALREADY_CONNECTED);
    if (!m_Filter.IsStopped())
        ThrowComError(VFW_E_NOT_STOPPED);
}

void CPin::Attach(IPin* pPeer, const CMediaType& type)
{
    m_Type = type;
    m_pPeer = pPeer;
    if (const HRESULT hr = ComCall([&] { OnConnected(); }); FAILED(hr)) {
        Detach();
        ThrowComError(hr);
    }
}

void CPin::Detach() noexcept
{
    OnDisconnected();
    m_pPeer.Reset();
    m_Type = {};
}

CInputPin::CInputPin(CFilter& filter, std::wstring strId) : CPinWith(filter, PINDIR_INPUT, std::move(strId)) {}

STDMETHODIMP CInputPin::ReceiveConnection(IPin* pPeer, const AM_MEDIA_TYPE* pType)
{
    return m_Filter.Locked([&] {
        RequireFree();
        const CMediaType type(Deref(pType));
        if (!Accepts(type) || IsFaultAsked(m_Filter.GetClassId(), EFaultStage::Connect))
            return VFW_E_TYPE_NOT_ACCEPTED;
        Attach(&Deref(pPeer), type);
        return S_OK;
    });
}

STDMETHODIMP CInputPin::Receive(IMediaSample* pSample)
{
    return m_bFlushing ? S_FALSE : m_Filter.Streaming([&] {
        return IsFaultAsked(m_Filter.GetClassId(), EFaultStage::Stream) ? E_FAIL : OnSample(Deref(pSample));
    });
}

STDMETHODIMP CInputPin::ReceiveMultiple(IMediaSample** ppSamples, LONG nSamples, LONG* pnProcessed)
{
    return ComCall([&] {
        for (Deref(pnProcessed) = 0; *pnProcessed < nSamples; ++*pnProcessed) {
            if (const HRESULT hr = Receive(ppSamples[*pnProcessed]); hr != S_OK)
                return hr;
        }
        return S_OK;
    });
}

STDMETHODIMP CInputPin::EndOfStream()
{
    return m_bFlushing ? S_FALSE : m_Filter.Streaming([&] { OnEndOfStream(); });
}

STDMETHODIMP CInputPin::BeginFlush()
{
    m_bFlushing = true;
    return S_OK;
}

STDMETHODIMP CInputPin::EndFlush()
{
    m_bFlushing = false;
    return S_OK;
}

STDMETHODIMP CInputPin::GetAllocator(IMemAllocator** ppAllocator)
{
    return ComCall([&] { Deref(ppAllocator) = NewSampleAllocator().Detach(); });
}

COutputPin::COutputPin(CFilter& filter, std::wstring strId) : CPinWith(filter, PINDIR_OUTPUT, std::move(strId)) {}

STDMETHODIMP COutputPin::Connect(IPin* pPeer, const AM_MEDIA_TYPE* pWanted)
{
    return m_Filter.Locked([&] {
        RequireFree();
        if (IsFaultAsked(m_Filter.GetClassId(), EFaultStage::Connect))
            return VFW_E_NO_ACCEPTABLE_TYPES;
        for (const CMediaType& type : Offers()) {
            if ((!pWanted || Fits(type, *pWanted)) && SUCCEEDED(TryConnection(&Deref(pPeer), type)))
                return S_OK;
        }
        return VFW_E_NO_ACCEPTABLE_TYPES;
    });
}

HRESULT COutputPin::TryConnection(const CComPtr<IPin>& pPeer, const CMediaType& type)
{
    bool bReceived = false;
    const HRESULT hr = ComCall([&] {
        Attach(pPeer, type);
        ThrowIfFailed(pPeer->ReceiveConnection(this, &type));
        bReceived = true;
        m_pTransport = pPeer.As<IMemInputPin>();
        ThrowIfFailed(m_pTransport->NotifyAllocator(NewSampleAllocator(), TRUE));
    });
    if (FAILED(hr)) {
        if (bReceived)
            pPeer->Disconnect();
        Detach();
    }
    return hr;
}

bool COutputPin::Accepts(const CMediaType& type)
{
    return std::ranges::any_of(Offers(), [&](const CMediaType& offer) { return Fits(offer, type); });
}

HRESULT COutputPin::Deliver(const CComPtr<IMediaSample>& pSample)
{
    if (!IsConnected())
        return S_FALSE;
    return IsFaultAsked(m_Filter.GetClassId(), EFaultStage::Stream) ? E_FAIL : m_pTransport->Receive(pSample);
}

HRESULT COutputPin::DeliverEndOfStream()
{
    return IsConnected() ? GetPeer()->EndOfStream() : S_FALSE;
}

REFERENCE_TIME COutputPin::Duration()
{
    return m_Filter.GetStreamDuration();
}

REFERENCE_TIME COutputPin::Position()
{
    return m_Filter.GetStreamPosition();
}
