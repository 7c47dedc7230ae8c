/*
 * Builds objects that begin with a pointer to a function table, so that a caller can use them as
 * COM interfaces. The constructor lays out every interface it knows and then drops the unwanted
 * ones; each entry of a table is a static function that finds its owner through the object it is
 * called on. There the call is written down, its results are filled from the answers, and its
 * outcome is chosen. On() links the objects to a fake filter by passing its interface queries to
 * Query().
 */
#include "tests/windows/graphs/DicasSlots.h"

#include <sstream>

namespace {

// Writes down the arguments of one call, and fills those that are results.
struct SArguments {
    const std::vector<int>& answers;
    const std::string& strVersion;
    size_t nAnswered = 0;
    std::ostringstream text{};

    template <class T>
    void Take(T value)
    {
        text << (text.tellp() > 0 ? "," : "");
        if constexpr (std::is_same_v<T, int*>) {
            // Answers are dealt out in argument order; when they run out, the caller's variable
            // stays as it was.
            if (nAnswered < answers.size())
                *value = answers[nAnswered++];
            text << "?";
        } else if constexpr (std::is_same_v<T, char*>) {
            // copy() adds no terminating zero, so the text ends only where the caller's buffer
            // already holds one.
            strVersion.copy(value, strVersion.size());
            text << "?";
        } else if constexpr (std::is_same_v<T, const int*>) {
            text << *value;
        } else {
            text << value;
        }
    }
};

} // namespace

template <int kSlot, class... Args>
struct CDicasSlots::SSlot {
    static HRESULT __stdcall Call(SInterface* pThis, Args... args)
    {
        CDicasSlots& owner = pThis->owner;
        const std::string strSlot = pThis->strName + "." + std::to_string(kSlot);
        // operator[] adds an empty list for a slot without answers, so there is always a list to
        // refer to.
        SArguments arguments{owner.answers[strSlot], owner.strVersion};
        (arguments.Take(args), ...);
        owner.calls.push_back(strSlot + "(" + arguments.text.str() + ")");
        // A failing slot has still recorded its call and filled its results.
        return owner.failing.contains(strSlot) ? E_ACCESSDENIED : S_OK;
    }

    static void Fill(SInterface& face) { face.table.at(kSlot) = reinterpret_cast<void*>(&Call); }
};

template <class... Slots>
void CDicasSlots::Lay(const char* pszName, REFIID iid)
{
    struct SUnknown {
        static HRESULT __stdcall Query(SInterface* pThis, REFIID riid, void** ppv)
        {
            return pThis->owner.Query(riid, ppv);
        }
        // The list owns the objects, so the count is a constant and a release frees nothing.
        static ULONG __stdcall Count(SInterface*) { return 1; }
    };
    SInterface& face = m_Interfaces.emplace_back(SInterface{nullptr, *this, pszName, iid});
    // pTable points into the object itself, so it is set once the object is in the list, whose
    // nodes do not move.
    face.pTable = face.table.data();
    face.table[0] = reinterpret_cast<void*>(&SUnknown::Query);
    face.table[1] = face.table[2] = reinterpret_cast<void*>(&SUnknown::Count);
    (Slots::Fill(face), ...);
}

CDicasSlots::CDicasSlots(const std::set<std::string>& interfaces)
{
    Lay<SSlot<3, int*, int*>, SSlot<4, int*, int*>, SSlot<5, int>, SSlot<7, int, int>, SSlot<15, int, int>>(
        "Size", "0401105D-7202-4803-B0BD-0D127B558F58"_guid);
    Lay<SSlot<3, unsigned>, SSlot<4, int*>, SSlot<13, int>, SSlot<23, int>, SSlot<25, int>, SSlot<29, double>,
        SSlot<33, int>>("AVC", "F0F3B026-4F15-403E-8254-D464154C5212"_guid);
    Lay<SSlot<3, unsigned>, SSlot<7, int>>("Rate", "91E666C4-7502-4D43-BC59-CCFC34E0890C"_guid);
    Lay<SSlot<31, double>>("FrameRate", "1288692E-4F81-4FAB-B3AC-06916DAF3ED2"_guid);
    Lay<SSlot<3, const char*, const int*>>("Parameters", "8BE4C429-0AA9-465C-80B8-DE3EAB00057D"_guid);
    Lay<SSlot<3, unsigned>>("Audio", "F4F87A0E-D500-49EB-B4FA-DECEACC26C90"_guid);
    Lay<SSlot<15, int*>, SSlot<18, int>>("AAC", "1F675BBA-7821-4794-A6E8-2264B4554C2E"_guid);
    Lay<SSlot<4, int>>("Writer", "D9096242-B458-44A4-8709-096B35D06CC6"_guid);
    Lay<SSlot<3, char*, int>>("Version", "A9DF2D7B-AA0E-4D21-BEF1-2A205AA9D4AB"_guid);
    m_Interfaces.remove_if([&](const SInterface& face) { return !interfaces.contains(face.strName); });
}

SFake CDicasSlots::On(SFake plan)
{
    plan.query = [this](REFIID riid, void** ppv) { return Query(riid, ppv); };
    return plan;
}

HRESULT CDicasSlots::Query(REFIID riid, void** ppv)
{
    for (SInterface& face : m_Interfaces) {
        if (face.iid == riid) {
            *ppv = &face;
            return S_OK;
        }
    }
    return E_NOINTERFACE;
}
