// The dicas interfaces as the real filters lay them out: tables of functions filled in by slot number, under ids of
// their own. Nothing here comes from Dicas.h, so a method that is declared in the wrong place shows.
#pragma once

#include "tests/windows/fakes/Fakes.h"

#include <array>
#include <list>
#include <map>

class CDicasSlots {
public:
    // The interfaces that the filter has: "Size", "AVC", "Rate", "FrameRate", "Parameters", "Audio", "AAC", "Writer",
    // "Version".
    explicit CDicasSlots(const std::set<std::string>& interfaces);
    CDicasSlots(const CDicasSlots&) = delete;
    CDicasSlots& operator=(const CDicasSlots&) = delete;

    // The plan with these interfaces added. They are not counted, so this object must outlive the filter's use.
    SFake On(SFake plan);

    CTexts calls;                                    // "Size.7(320,240)"; an out argument reads "?"
    std::set<std::string> failing;                   // "Size.4"
    std::map<std::string, std::vector<int>> answers; // what a slot writes to its out arguments
    std::string strVersion;

private:
    struct SInterface {
        void** pTable;
        CDicasSlots& owner;
        std::string strName;
        IID iid;
        std::array<void*, 40> table{}; // a call of any other slot ends the test
    };

    template <int kSlot, class... Args>
    struct SSlot;
    template <class... Slots>
    void Lay(const char* pszName, REFIID iid);
    HRESULT Query(REFIID riid, void** ppv);

    std::list<SInterface> m_Interfaces;
};
