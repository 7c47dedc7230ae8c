// QCodecs.dll: the codec vendors' filters and DMOs, over FFmpeg.
//
//     regsvr32 QCodecs.dll                      the dicas set
//     regsvr32 /n /i:aricent QCodecs.dll        the Aricent set instead
//     regsvr32 /n /i:dicas,wine QCodecs.dll     also the replacements of Wine's splitters; refused on Windows
#include "platform/ComModule.h"
#include "platform/DirectShow.h"
#include "platform/WideString.h"
#include "standins/Host.h"
#include "standins/codecs/Classes.h"

#include <set>
#include <sstream>

namespace {

std::set<ESet> ParseSets(const wchar_t* pszSets)
{
    std::set<ESet> sets{ESet::General};
    std::wistringstream list(ToString(pszSets));
    for (std::wstring strName; std::getline(list, strName, L',');) {
        if (strName == L"dicas")
            sets.insert(ESet::Dicas);
        else if (strName == L"aricent")
            sets.insert(ESet::Aricent);
        else if (strName == L"wine" && IsWine())
            sets.insert(ESet::Wine);
        else
            ThrowComError(E_INVALIDARG);
    }
    return sets;
}

void Register(const SClass& row)
{
    const EIfRegistered eIfRegistered = row.set == ESet::Wine ? EIfRegistered::Replace : EIfRegistered::Yield;
    if (!RegisterStandIn(row.clsid, row.pszName, eIfRegistered) || !row.pConnectsTo)
        return;

    // Ahead of all others: a decoder here takes only the readers' own streams, so it gets in nobody's way.
    const REGPINTYPES anySubtype{row.pConnectsTo, &GUID_NULL};
    const REGPINTYPES anyType{&GUID_NULL, &GUID_NULL};
    const REGFILTERPINS2 pins[] = {{0, 1, 1, &anySubtype, 0, nullptr, nullptr},
                                   {REG_PINFLAG_B_OUTPUT, 1, 1, &anyType, 0, nullptr, nullptr}};
    REGFILTER2 filter{};
    filter.dwVersion = 2;
    filter.dwMerit = MERIT_PREFERRED + 0x1000;
    filter.cPins2 = std::size(pins);
    filter.rgPins2 = pins;
    ThrowIfFailed(CComPtr<IFilterMapper2>::Create(CLSID_FilterMapper2)
                      ->RegisterFilter(row.clsid, row.pszName, nullptr, nullptr, nullptr, &filter));
}

void Unregister(const SClass& row)
{
    if (UnregisterStandIn(row.clsid) && row.pConnectsTo)
        CComPtr<IFilterMapper2>::Create(CLSID_FilterMapper2)->UnregisterFilter(nullptr, nullptr, row.clsid);
}

// Afterwards exactly these sets are registered.
void Install(const std::set<ESet>& sets)
{
    for (const SClass& row : GetClasses())
        sets.contains(row.set) ? Register(row) : Unregister(row);
}

} // namespace

STDAPI DllCanUnloadNow()
{
    return CanUnloadModule();
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv)
{
    return ComCall([&] {
        std::span<SClass> classes = GetClasses();
        return GetClassObjectFrom(classes, rclsid, riid, ppv);
    });
}

STDAPI DllInstall(BOOL bInstall, const wchar_t* pszSets)
{
    return ComCall([&] { Install(bInstall ? ParseSets(pszSets) : std::set<ESet>()); });
}

STDAPI DllRegisterServer()
{
    return DllInstall(TRUE, L"dicas");
}

STDAPI DllUnregisterServer()
{
    return DllInstall(FALSE, nullptr);
}
