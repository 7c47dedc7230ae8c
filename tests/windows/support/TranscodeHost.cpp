#include "tests/windows/support/TranscodeHost.h"

#include "platform/ComObject.h"
#include "platform/WideString.h"
#include "qtranscoder/QTranscodeConstants.h"

#include <array>
#include <exception>
#include <map>
#include <utility>

namespace {

// What listeners threw and no run has rethrown yet: the first for each transcoder, named by the identity of its object.
// The event component drops the result of a listener, so without them a failure would go unseen.
class CListenerFailures {
public:
    void Keep(const IUnknown* pTranscoder, std::exception_ptr pFailure)
    {
        const std::lock_guard lock(m_Mutex);
        m_First.emplace(pTranscoder, std::move(pFailure));
    }

    void Rethrow(const IUnknown* pTranscoder)
    {
        std::unique_lock lock(m_Mutex);
        const auto failure = m_First.extract(pTranscoder);
        lock.unlock();
        if (failure)
            std::rethrow_exception(failure.mapped());
    }

private:
    std::mutex m_Mutex;
    std::map<const IUnknown*, std::exception_ptr> m_First;
};

CListenerFailures& ListenerFailures()
{
    static CListenerFailures failures;
    return failures;
}

const IUnknown* IdentityOf(const CComPtr<IQTranscoder>& pTranscoder)
{
    return pTranscoder.As<IUnknown>().Get();
}

class CListener : public CComObjectRoot, public _QEventListener {
public:
    CListener(const IUnknown* pTranscoder, CEventRecorder::CHook onEvent)
        : m_pTranscoder(pTranscoder), m_OnEvent(std::move(onEvent))
    {
    }

    HRESULT InternalQueryInterface(REFIID riid, void** ppv)
    {
        return QueryAmong<_QEventListener, IDispatch>(this, riid, ppv);
    }

    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }

    STDMETHODIMP Invoke(DISPID nMember, REFIID, LCID, WORD, DISPPARAMS* pArguments, VARIANT*, EXCEPINFO*,
                        UINT*) override
    {
        if (nMember != DISPID_QEVENT_ONEVENT || pArguments->cArgs != 1 || pArguments->rgvarg->vt != VT_DISPATCH)
            return DISP_E_MEMBERNOTFOUND;
        return ComCall([&] {
            try {
                const CComPtr<IDispatch> pEvent = pArguments->rgvarg->pdispVal;
                m_OnEvent({ReadProperties(pEvent.As<IQItem>()), GetCurrentThreadId()});
            } catch (...) {
                ListenerFailures().Keep(m_pTranscoder, std::current_exception());
                throw;
            }
        });
    }

private:
    const IUnknown* m_pTranscoder; // uncounted: it only says whose failure it is
    CEventRecorder::CHook m_OnEvent;
};

} // namespace

std::vector<SItemProperty> ReadProperties(const CComPtr<IQItem>& pItem)
{
    const auto pProperties = pItem.Read(&IQItem::GetProperties);
    std::vector<SItemProperty> properties;
    for (long n = 0; n < pProperties.Read(&IQItemProperties::GetCount); ++n) {
        const auto readText = [&](auto method) {
            BSTR strText = nullptr;
            pProperties.Check((pProperties.Get()->*method)(n, &strText));
            return _bstr_t(strText, false);
        };
        const _bstr_t strName = readText(&IQItemProperties::GetName);
        const _bstr_t strNamespace = readText(&IQItemProperties::GetNamespace);
        _variant_t value;
        pProperties.Check(pProperties->GetValue(strName, strNamespace, &value));
        properties.push_back({ToString(strName), ToString(strNamespace), value});
    }
    return properties;
}

_variant_t STranscodeEvent::Get(std::wstring_view strName) const
{
    for (const SItemProperty& property : properties)
        if (property.strName == strName && property.strNamespace == TRANSCODE_NS)
            return property.value;
    return {};
}

long STranscodeEvent::GetType() const
{
    return Get(TRANSCODE_EVENT_PROPERTY_TYPE);
}

std::string STranscodeEvent::GetName() const
{
    constexpr std::array kNames = {"Started", "Completed", "Error", "Progress", "Paused", "Continued", "Aborted"};
    return kNames.at(GetType() - EQTranscodeEvent_Started);
}

CEventRecorder::CEventRecorder(const CComPtr<IQTranscoder>& pTranscoder, CHook hook)
{
    ThrowIfFailed(
        pTranscoder.As<IConnectionPointContainer>()->FindConnectionPoint(__uuidof(_QEventListener), m_pPoint.Put()));
    const auto pListener = CComObject<CListener>::Create(
        IdentityOf(pTranscoder), [pRecording = m_pRecording, hook = std::move(hook)](const STranscodeEvent& event) {
            {
                const std::lock_guard lock(pRecording->mutex);
                pRecording->events.push_back(event);
            }
            if (hook)
                hook(event);
        });
    ThrowIfFailed(m_pPoint->Advise(pListener, &m_nCookie));
}

CEventRecorder::~CEventRecorder()
{
    m_pPoint.Get()->Unadvise(m_nCookie);
}

std::vector<STranscodeEvent> CEventRecorder::GetEvents() const
{
    const std::lock_guard lock(m_pRecording->mutex);
    return m_pRecording->events;
}

std::vector<STranscodeEvent> CEventRecorder::TakeEvents()
{
    const std::lock_guard lock(m_pRecording->mutex);
    return std::exchange(m_pRecording->events, {});
}

_variant_t MissingArgument()
{
    return {static_cast<long>(DISP_E_PARAMNOTFOUND), VT_ERROR};
}

CComPtr<IQTranscodeItem> MakeJob(const std::wstring& strInFile, const std::wstring& strOutFile, unsigned long nFormat)
{
    auto pJob = CComPtr<IQTranscodeItem>::Create(__uuidof(QTranscodeItem));
    VARIANT_BOOL bTaken = VARIANT_FALSE;
    pJob.Check(
        pJob->Init(_bstr_t(strInFile.c_str()), _bstr_t(strOutFile.c_str()), nFormat, MissingArgument(), &bTaken));
    return pJob;
}

long RunTranscode(const CComPtr<IQTranscoder>& pTranscoder, bool bLowPriority)
{
    long nResult = 0;
    pTranscoder.Check(pTranscoder->Transcode(_variant_t(bLowPriority), &nResult));
    ListenerFailures().Rethrow(IdentityOf(pTranscoder));
    return nResult;
}
