#include "tests/windows/fakes/Fakes.h"

#include "platform/Registry.h"
#include "platform/WideString.h"
#include "standins/filter/Filter.h"

#include <dmo.h>
#include <dmodshow.h>

#include <algorithm>
#include <sstream>

namespace {

bool Takes(const SFakePin& pin, const AM_MEDIA_TYPE& type)
{
    const auto takes = [](REFGUID wanted, REFGUID offered) { return wanted == GUID_NULL || wanted == offered; };
    return takes(pin.type.majortype, type.majortype) && takes(pin.type.subtype, type.subtype);
}

std::string ValueText(const VARIANT& value)
{
    switch (V_VT(&value)) {
    case VT_EMPTY:
        return "EMPTY";
    case VT_INT:
        return "INT:" + std::to_string(V_INT(&value));
    case VT_I4:
        return "I4:" + std::to_string(V_I4(&value));
    case VT_UINT:
        return "UINT:" + std::to_string(V_UINT(&value));
    case VT_UI4:
        return "UI4:" + std::to_string(V_UI4(&value));
    case VT_R4:
        return (std::ostringstream() << "R4:" << V_R4(&value)).str();
    default:
        return "type " + std::to_string(V_VT(&value));
    }
}

// What filters and DMOs have in common.
class CPlanned : public IFakeLabel, public IPropertyBag {
public:
    explicit CPlanned(SFake plan) : m_Plan(std::move(plan)) {}

    std::string GetLabel() override { return m_Plan.strLabel; }

    STDMETHODIMP Read(LPCOLESTR, VARIANT*, IErrorLog*) override { return E_NOTIMPL; }
    STDMETHODIMP Write(LPCOLESTR pszName, VARIANT* pValue) override
    {
        return Note(ToMultiByte(pszName) + "=" + ValueText(*pValue));
    }

protected:
    bool Lacks(REFIID riid) const { return std::ranges::find(m_Plan.lacks, riid) != m_Plan.lacks.end(); }

    bool Refuses(const std::string& strCall) const
    {
        return std::ranges::any_of(m_Plan.refused, [&](const std::string& str) { return strCall.starts_with(str); });
    }

    // Only calls that succeed are noted.
    HRESULT Note(const std::string& strCall) const
    {
        if (Refuses(strCall))
            return E_ACCESSDENIED;
        m_Plan.pNotes->push_back(m_Plan.strLabel + "." + strCall);
        return S_OK;
    }

    const SFake m_Plan;
};

class CFakeInput : public CInputPin {
public:
    CFakeInput(CFilter& filter, const SFakePin& plan) : CInputPin(filter, plan.strId), m_Plan(plan) {}

private:
    std::vector<CMediaType> Offers() override { return {m_Plan.type}; }
    bool Accepts(const CMediaType& type) override { return Takes(m_Plan, type); }

    const SFakePin& m_Plan;
};

class CFakeOutput : public COutputPin {
public:
    CFakeOutput(CFilter& filter, const SFakePin& plan) : COutputPin(filter, plan.strId), m_Plan(plan) {}

private:
    // Twice, since a search must not list a pin once for each of its types.
    std::vector<CMediaType> Offers() override { return {m_Plan.type, m_Plan.type}; }

    const SFakePin& m_Plan;
};

class CFakeFilter : public CFilter,
                    public CPlanned,
                    public IFileSourceFilter,
                    public IFileSinkFilter,
                    public IDMOWrapperFilter {
public:
    CFakeFilter(const SFake& plan, REFCLSID clsid) : CFilter(clsid), CPlanned(plan)
    {
        for (const SFakePin& pin : m_Plan.inputs)
            AddPin<CFakeInput>(*this, pin);
        for (const SFakePin& pin : m_Plan.outputs)
            AddPin<CFakeOutput>(*this, pin);
    }

    HRESULT InternalQueryInterface(REFIID riid, void** ppv)
    {
        if (Lacks(riid))
            return E_NOINTERFACE;
        const HRESULT hr = QueryAmong<IBaseFilter, IMediaFilter, IPersist, IFakeLabel, IPropertyBag, IFileSourceFilter,
                                      IFileSinkFilter, IDMOWrapperFilter>(this, riid, ppv);
        return FAILED(hr) && m_Plan.query ? m_Plan.query(riid, ppv) : hr;
    }

    STDMETHODIMP EnumPins(IEnumPins** ppEnum) override
    {
        return Refuses("EnumPins") ? E_ACCESSDENIED : CFilter::EnumPins(ppEnum);
    }

    STDMETHODIMP QueryFilterInfo(FILTER_INFO* pInfo) override
    {
        return Refuses("QueryFilterInfo") ? E_ACCESSDENIED : CFilter::QueryFilterInfo(pInfo);
    }

    STDMETHODIMP Load(LPCOLESTR pszPath, const AM_MEDIA_TYPE*) override
    {
        return Note("Load(" + ToMultiByte(pszPath) + ")");
    }

    STDMETHODIMP SetFileName(LPCOLESTR pszPath, const AM_MEDIA_TYPE* pType) override
    {
        const std::wstring strType = pType ? Format(L", %08X/%08X", pType->majortype.Data1, pType->subtype.Data1) : L"";
        return Note("SetFileName(" + ToMultiByte(pszPath + strType) + ")");
    }

    STDMETHODIMP GetCurFile(LPOLESTR*, AM_MEDIA_TYPE*) override { return E_NOTIMPL; }

    STDMETHODIMP Init(REFCLSID clsid, REFCLSID category) override
    {
        return Note(ToMultiByte(Format(L"Init(%08X, %08X)", clsid.Data1, category.Data1)));
    }
};

// Swallows its input and has no output to give.
class CFakeDMO : public CComObjectRoot, public CPlanned, public IMediaObject {
public:
    using CPlanned::CPlanned;

    HRESULT InternalQueryInterface(REFIID riid, void** ppv)
    {
        return Lacks(riid) ? E_NOINTERFACE : QueryAmong<IMediaObject, IFakeLabel, IPropertyBag>(this, riid, ppv);
    }

    STDMETHODIMP GetStreamCount(DWORD* pnInputs, DWORD* pnOutputs) override
    {
        *pnInputs = *pnOutputs = 1;
        return S_OK;
    }

    STDMETHODIMP GetOutputType(DWORD, DWORD nIndex, DMO_MEDIA_TYPE* pType) override
    {
        if (nIndex > 0)
            return DMO_E_NO_MORE_ITEMS;
        *reinterpret_cast<AM_MEDIA_TYPE*>(pType) = CMediaType(m_Plan.outputs.front().type).Detach();
        return S_OK;
    }

    STDMETHODIMP SetInputType(DWORD, const DMO_MEDIA_TYPE* pType, DWORD nFlags) override
    {
        if (pType && !Takes(m_Plan.inputs.front(), *reinterpret_cast<const AM_MEDIA_TYPE*>(pType)))
            return DMO_E_TYPE_NOT_ACCEPTED;
        return nFlags == 0 ? Note("connected") : S_OK;
    }

    STDMETHODIMP GetOutputSizeInfo(DWORD, DWORD* pnSize, DWORD* pnAlignment) override
    {
        *pnSize = *pnAlignment = 1;
        return S_OK;
    }

    STDMETHODIMP GetInputType(DWORD, DWORD, DMO_MEDIA_TYPE*) override { return DMO_E_NO_MORE_ITEMS; }
    STDMETHODIMP SetOutputType(DWORD, const DMO_MEDIA_TYPE*, DWORD) override { return S_OK; }
    STDMETHODIMP ProcessInput(DWORD, IMediaBuffer*, DWORD, REFERENCE_TIME, REFERENCE_TIME) override { return S_OK; }
    STDMETHODIMP ProcessOutput(DWORD, DWORD, DMO_OUTPUT_DATA_BUFFER*, DWORD*) override { return S_FALSE; }
    STDMETHODIMP Flush() override { return S_OK; }
    STDMETHODIMP Discontinuity(DWORD) override { return S_OK; }
    STDMETHODIMP AllocateStreamingResources() override { return S_OK; }
    STDMETHODIMP FreeStreamingResources() override { return S_OK; }
    STDMETHODIMP Lock(LONG) override { return S_OK; }

    STDMETHODIMP GetInputStreamInfo(DWORD, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetOutputStreamInfo(DWORD, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetInputCurrentType(DWORD, DMO_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP GetOutputCurrentType(DWORD, DMO_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP GetInputSizeInfo(DWORD, DWORD*, DWORD*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetInputMaxLatency(DWORD, REFERENCE_TIME*) override { return E_NOTIMPL; }
    STDMETHODIMP SetInputMaxLatency(DWORD, REFERENCE_TIME) override { return E_NOTIMPL; }
    STDMETHODIMP GetInputStatus(DWORD, DWORD*) override { return E_NOTIMPL; }
};

std::string LabelOf(const CComPtr<IBaseFilter>& pFilter)
{
    const auto pLabel = pFilter.As<IFakeLabel>();
    return pLabel ? pLabel->GetLabel() : "no fake";
}

} // namespace

CComPtr<IBaseFilter> MakeFakeFilter(const SFake& plan, REFCLSID clsid)
{
    return CComObject<CFakeFilter>::Create(plan, clsid);
}

void CFakeClasses::Install(REFCLSID clsid, const CComClassFactory& factory)
{
    m_Classes.erase(GuidToString(clsid));
    m_Classes.try_emplace(GuidToString(clsid), clsid, factory);
}

void CFakeClasses::InstallFilter(REFCLSID clsid, const SFake& plan)
{
    // Not to be aggregated, so that the DMO wrapper cannot host it.
    Install(clsid, CComClassFactory([=](IUnknown* pOuter, REFIID riid, void** ppv) {
                return pOuter ? CLASS_E_NOAGGREGATION : MakeFakeFilter(plan, clsid)->QueryInterface(riid, ppv);
            }));
}

void CFakeClasses::InstallDMO(REFCLSID clsid, const SFake& plan)
{
    Install(clsid, CComClassFactory::For<CFakeDMO>(plan));
}

void CFakeClasses::Uninstall(REFCLSID clsid)
{
    Install(clsid, CComClassFactory([](IUnknown*, REFIID, void**) { return REGDB_E_CLASSNOTREG; }));
}

CTexts WiringOf(const CComPtr<IFilterGraph>& pGraph)
{
    CTexts wiring;
    for (const auto& pFilter : Drain<IBaseFilter>(pGraph.Read(&IFilterGraph::EnumFilters))) {
        bool bConnected = false;
        for (const auto& pPin : Drain<IPin>(pFilter.Read(&IBaseFilter::EnumPins))) {
            CComPtr<IPin> pPeer;
            if (FAILED(pPin->ConnectedTo(pPeer.Put())))
                continue;
            bConnected = true;
            if (pPin.Read(&IPin::QueryDirection) == PINDIR_OUTPUT)
                wiring.push_back(LabelOf(pFilter) + "." + ToMultiByte(InfoOf(pPin).strName) + " > "
                                 + LabelOf(InfoOf(pPeer).pOwner));
        }
        if (!bConnected)
            wiring.push_back(LabelOf(pFilter));
    }
    return wiring;
}
