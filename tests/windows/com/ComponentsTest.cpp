// The stand-ins for the item component and the event component.

#include "platform/Dispatch.h"
#include "platform/WideString.h"
#include "tests/windows/support/Com.h"
#include "tests/windows/support/TranscodeHost.h"

#include <gmock/gmock.h>

#include <future>

using namespace testing;

namespace {

// Hands the single argument of each event to a function by reference, so a test can alter the
// event as well as choose the answer.
class CListener : public CComObjectRoot,
                  public IDispatchImpl<_QEventListener, &DIID__QEventListener, &LIBID_QEventLib> {
public:
    explicit CListener(std::function<HRESULT(VARIANT&)> handle) : m_Handle(std::move(handle)) {}

    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* pArguments, VARIANT*, EXCEPINFO*, UINT*) override
    {
        EXPECT_EQ(id, DISPID_QEVENT_ONEVENT);
        EXPECT_EQ(pArguments->cArgs, 1U);
        return m_Handle(pArguments->rgvarg[0]);
    }

protected:
    HRESULT InternalQueryInterface(REFIID riid, void** ppv) { return QueryAmong<_QEventListener>(this, riid, ppv); }

private:
    std::function<HRESULT(VARIANT&)> m_Handle;
};

// Deliver returns the cookies of the listeners that got the item, in the order in which they heard
// it: "12" means 1 and then 2.
class Components : public Test {
protected:
    // A listener that notes its cookie for each event that is the item, and then runs the action.
    void Listen(ULONG nCookie, const std::function<HRESULT(VARIANT&)>& action = {})
    {
        // Captured by copy, because the listener outlives this call and its parameters.
        const auto pListener = CComObject<CListener>::Create([=, this](VARIANT& event) {
            // Noted before the action runs, since the action may clear the event.
            if (event.vt == VT_DISPATCH && event.pdispVal == m_pItem.Get())
                m_strHeard += std::to_string(nCookie);
            return action ? action(event) : S_OK;
        });
        EXPECT_EQ(m_pDispatcher->RegisterListener(pListener, nCookie), S_OK);
    }

    std::string Deliver()
    {
        // _variant_t makes this a VT_UNKNOWN, while Listen notes only a VT_DISPATCH, so a cookie
        // also shows that the dispatcher converted the event.
        EXPECT_EQ(m_pDispatcher->DeliverEvent(_variant_t(static_cast<IUnknown*>(m_pItem))), S_OK);
        // Empties the notes, so that each delivery is reported on its own.
        return std::exchange(m_strHeard, {});
    }

    CComApartment m_Apartment;
    CComPtr<IQItem> m_pItem = CComPtr<IQItem>::Create(CLSID_QItem);
    CComPtr<_QEventDispatcher> m_pDispatcher = CComPtr<_QEventDispatcher>::Create(CLSID_QEventDispatcher);
    std::string m_strHeard;
};

TEST_F(Components, AnItemKeepsTheLastValueOfEachNameAndNamespaceWithItsType)
{
    const auto set = [&](const wchar_t* pszName, const wchar_t* pszNamespace, const _variant_t& value) {
        EXPECT_EQ(m_pItem.Read(&IQItem::GetProperties)->SetValue(_bstr_t(pszName), _bstr_t(pszNamespace), value), S_OK);
    };
    set(L"a", L"one", 1L);
    set(L"a", L"two", 2.5);
    set(L"b", L"one", L"text");
    set(L"a", L"one", LONGLONG{1} << 40);

    std::wstring strListing;
    for (const auto& [strName, strNamespace, value] : ReadProperties(m_pItem))
        strListing +=
            Format(L"%s/%s:%d=%s ", strNamespace.c_str(), strName.c_str(), value.vt, ToString(_bstr_t(value)).c_str());
    // The second value for "a" in "one" took the first one's place in the listing and brought its
    // own type: 1 << 40 as VT_I8, which is 20.
    EXPECT_EQ(strListing, L"one/a:20=1099511627776 two/a:5=2.5 one/b:8=text ");

    const auto pProperties = m_pItem.Read(&IQItem::GetProperties);
    // Starts as a number, so that VT_EMPTY below shows that GetValue wrote to it. An unknown pair
    // of name and namespace is no error.
    _variant_t value(1L);
    EXPECT_EQ(pProperties->GetValue(_bstr_t(L"b"), _bstr_t(L"two"), &value), S_OK);
    EXPECT_EQ(value.vt, VT_EMPTY);
    BSTR strName = nullptr;
    // Three properties have the indices 0 to 2, so 3 is the first bad one.
    EXPECT_EQ(pProperties->GetName(3, &strName), DISP_E_BADINDEX);
}

TEST_F(Components, AFailingListenerKeepsNoEventFromTheOthers)
{
    // Clearing its event must not empty the one that listener 2 gets. The second delivery shows
    // that failing does not cost listener 1 its registration.
    Listen(1, [](VARIANT& event) {
        VariantClear(&event);
        return E_FAIL;
    });
    Listen(2);
    EXPECT_EQ(Deliver(), "12");
    EXPECT_EQ(Deliver(), "12");
}

TEST_F(Components, ListenersMayComeAndGoDuringAnEventOnAnyThread)
{
    // Declared out here because the destructor of a future from std::async waits for its thread.
    // Inside the handler that wait would have no limit and could hang a dispatcher that holds a
    // lock while it calls.
    std::future<void> other;
    Listen(1, [&](VARIANT&) {
        m_pDispatcher->UnregisterListener(1);
        other = std::async(std::launch::async, [&] {
            m_pDispatcher->UnregisterListener(2);
            Listen(4);
        });
        EXPECT_EQ(other.wait_for(std::chrono::minutes(1)), std::future_status::ready);
        return S_OK;
    });
    Listen(2);
    Listen(3);
    // Listener 2 is gone before its turn and 4 came too late for this event; the next one reaches
    // 3 and 4.
    EXPECT_EQ(Deliver(), "13");
    EXPECT_EQ(Deliver(), "34");
}

} // namespace
