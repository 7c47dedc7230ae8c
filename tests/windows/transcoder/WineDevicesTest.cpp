// The system device enumerator that is registered under Wine, through which a graph looks for the decoders that it puts
// between two pins.
#include "platform/DirectShow.h"
#include "platform/Registry.h"
#include "tests/windows/support/Com.h"
#include "tests/windows/support/Handles.h"

#include <gtest/gtest.h>

namespace {

// {6A0B6F4E-23C1-4C1F-9B5E-2C7D39E1A3B0}: a category that nothing else uses.
constexpr GUID kOwnCategory = {0x6a0b6f4e, 0x23c1, 0x4c1f, {0x9b, 0x5e, 0x2c, 0x7d, 0x39, 0xe1, 0xa3, 0xb0}};
constexpr GUID kOwnFilter = {0x6a0b6f4f, 0x23c1, 0x4c1f, {0x9b, 0x5e, 0x2c, 0x7d, 0x39, 0xe1, 0xa3, 0xb0}};

struct SListing {
    HRESULT hr;
    std::vector<std::wstring> names; // display names, in order

    bool operator==(const SListing&) const = default;
};

// An empty category answers S_FALSE and gives no enumerator, so the code is kept beside the names
// and the pointer is tested.
SListing List(const CComPtr<ICreateDevEnum>& pDevices, REFCLSID clsidCategory)
{
    CComPtr<IEnumMoniker> pEnum;
    SListing listing{pDevices->CreateClassEnumerator(clsidCategory, pEnum.Put(), 0), {}};
    if (pEnum) {
        for (const CComPtr<IMoniker>& pMoniker : Drain<IMoniker>(pEnum)) {
            wchar_t* pszName = nullptr;
            ThrowIfFailed(pMoniker->GetDisplayName(nullptr, nullptr, &pszName));
            listing.names.emplace_back(pszName);
            // GetDisplayName allocates the text with the COM task allocator and leaves it to the
            // caller, who has copied it by now.
            CoTaskMemFree(pszName);
        }
    }
    return listing;
}

// Asks devenum.dll for its class object directly. CoCreateInstance would follow the registry to
// whatever is registered for the class, which is the one under test.
CComPtr<ICreateDevEnum> CreateWinesDevices()
{
    const auto getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(
        reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(L"devenum.dll"), "DllGetClassObject")));
    CComPtr<IClassFactory> pFactory;
    ThrowIfFailed(getClassObject(CLSID_SystemDeviceEnum, IID_IClassFactory, pFactory.PutVoid()));
    CComPtr<ICreateDevEnum> pDevices;
    ThrowIfFailed(pFactory->CreateInstance(nullptr, IID_ICreateDevEnum, pDevices.PutVoid()));
    return pDevices;
}

class WineDevices : public testing::Test {
protected:
    // Runs after a failed test too. The filter may be gone already, so the result of its removal
    // is not looked at. The members, and with them the apartment, are still alive here.
    ~WineDevices() override
    {
        CComPtr<IFilterMapper2>::Create(CLSID_FilterMapper2)->UnregisterFilter(&kOwnCategory, nullptr, kOwnFilter);
        CClassesKey::OfClass(kOwnCategory).Delete();
    }

    void Register() const
    {
        // No pins, and a merit at which graphs do not try a filter by themselves.
        const REGFILTER2 filter{1, MERIT_DO_NOT_USE, {{0, nullptr}}};
        ThrowIfFailed(
            CComPtr<IFilterMapper2>::Create(CLSID_FilterMapper2)
                ->RegisterFilter(kOwnFilter, L"Filter of the test", nullptr, &kOwnCategory, nullptr, &filter));
    }

    const CComApartment m_Apartment;
    const CComPtr<ICreateDevEnum> m_pDevices = CComPtr<ICreateDevEnum>::Create(CLSID_SystemDeviceEnum);
};

TEST_F(WineDevices, ListWhatWineListsAndSeeNewRegistrations)
{
    const auto pWines = CreateWinesDevices();
    // kOwnCategory has no filter yet, so the comparison covers an empty category as well; code,
    // names and order must agree.
    for (const GUID& category : {CLSID_LegacyAmFilterCategory, CLSID_AudioRendererCategory,
                                 CLSID_VideoCompressorCategory, CLSID_ActiveMovieCategories, kOwnCategory}) {
        EXPECT_EQ(List(m_pDevices, category), List(pWines, category)) << GuidToString(category);
    }

    EXPECT_EQ(List(m_pDevices, kOwnCategory).hr, S_FALSE);
    // The same enumerator object must see the change, so it may not answer from an earlier
    // listing.
    Register();
    EXPECT_EQ(List(m_pDevices, kOwnCategory).names.size(), 1);
    CComPtr<IFilterMapper2>::Create(CLSID_FilterMapper2)->UnregisterFilter(&kOwnCategory, nullptr, kOwnFilter);
    EXPECT_EQ(List(m_pDevices, kOwnCategory), (SListing{S_FALSE, {}}));
}

// Wine's own leaves a registry key open for each filter that it lists, and a graph in search of a decoder lists them
// all.
TEST_F(WineDevices, LeaveNoKeyOpenWhenAGraphLooksForADecoder)
{
    const auto lookForADecoder = [] {
        // A major type and a subtype make one pair, hence the count of 1 below. GUID_NULL leaves
        // the subtype open.
        const GUID types[] = {MEDIATYPE_Stream, GUID_NULL};
        CComPtr<IEnumMoniker> pEnum;
        ThrowIfFailed(CComPtr<IFilterMapper2>::Create(CLSID_FilterMapper2)
                          ->EnumMatchingFilters(pEnum.Put(), 0, FALSE, MERIT_DO_NOT_USE + 1, TRUE, 1, types, nullptr,
                                                nullptr, FALSE, TRUE, 0, nullptr, nullptr, nullptr));
        return Drain<IMoniker>(pEnum).size();
    };
    // The first searches open what stays open.
    const size_t nFound = lookForADecoder();
    // A search that found nothing would prove nothing about the keys.
    EXPECT_GT(nFound, 0);
    lookForADecoder();
    // Ten more searches follow, so even one key left open by each would raise the count by 10.
    const int nKeys = CountOpenHandles()[L"Key"];
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(lookForADecoder(), nFound);
    EXPECT_EQ(CountOpenHandles()[L"Key"], nKeys);
}

} // namespace
