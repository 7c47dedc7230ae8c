// The pin searches.
#include "qtranscoder/QTranscodeGraphUtils.h"

#include <algorithm>

namespace {

// Finds pins by narrowing lists: the pins of one direction are read from a filter, reduced to
// those that offer a media type if one is asked for, and then to the unconnected ones unless
// connected pins are wanted. Each step keeps the filter's order, so the first pin left is the
// first that the filter enumerates. The down-stream searches keep the full output list beside the
// narrowed one, because they need the connected pins to reach the next filters.
CPinPtr PeerOf(const CPinPtr& pPin)
{
    CPinPtr pPeer;
    // ConnectedTo fails for an unconnected pin, so null here means that the pin is free.
    return SUCCEEDED(pPin->ConnectedTo(pPeer.Put())) ? pPeer : nullptr;
}

CPinList PinsOf(const CKFrame& frame, const CFilterPtr& pFilter, PIN_DIRECTION direction)
{
    if (!pFilter)
        return {};
    CComPtr<IEnumPins> pEnum;
    // A filter that cannot list its pins is an error, whereas a null filter merely has none.
    frame.Check(pFilter->EnumPins(pEnum.Put()));
    CPinList pins = Drain<IPin>(pEnum);
    std::erase_if(pins, [&](const CPinPtr& pPin) {
        PIN_DIRECTION own{};
        // A pin that does not tell its direction is dropped, whichever direction was asked for.
        return FAILED(pPin->QueryDirection(&own)) || own != direction;
    });
    return pins;
}

// Takes the list by value, so the caller's own list keeps the pins that are erased here.
CPinList Eligible(CPinList pins, bool bIncludeConnected)
{
    if (!bIncludeConnected)
        std::erase_if(pins, [](const CPinPtr& pPin) { return PeerOf(pPin) != nullptr; });
    return pins;
}

// The pins that offer the major type, with the subtype if one is given.
CPinList Offering(CPinList pins, REFGUID majorType, const GUID* pSubType = nullptr)
{
    const auto matches = [&](const CMediaType& type) {
        return type.majortype == majorType && (!pSubType || type.subtype == *pSubType);
    };
    // A pin that lists no media types is dropped too, since none_of is true for an empty range.
    std::erase_if(pins, [&](const CPinPtr& pPin) { return std::ranges::none_of(MediaTypesOf(pPin), matches); });
    return pins;
}

CFilterList FiltersBehind(const CPinList& outputs)
{
    CFilterList filters;
    for (const CPinPtr& pPin : outputs) {
        const CPinPtr pPeer = PeerOf(pPin);
        // Unconnected outputs lead nowhere and are skipped. A filter that is fed by two of these
        // pins appears twice and may be searched twice.
        if (const CFilterPtr pFilter = pPeer ? InfoOf(pPeer).pOwner : nullptr)
            filters.push_back(pFilter);
    }
    return filters;
}

CPinPtr FirstOf(const CPinList& pins)
{
    return pins.empty() ? nullptr : pins.front();
}

} // namespace

CPinPtr CQTranscodeGraphUtils::FindPin1(const CFilterPtr& pFilter, PIN_DIRECTION direction, bool bIncludeConnected)
{
    return Overload(L"FindPin", L"1", [&](const CKFrame& frame) {
        return FirstOf(Eligible(PinsOf(frame, pFilter, direction), bIncludeConnected));
    });
}

CPinPtr CQTranscodeGraphUtils::FindPin2(const CFilterPtr& pFilter, const std::wstring& strId)
{
    return Overload(L"FindPin", L"2", [&] {
        CPinPtr pPin;
        // The filter itself resolves the id, which need not equal the name that GetPinName gives.
        // Connected pins are found as well.
        return pFilter && SUCCEEDED(pFilter->FindPin(strId.c_str(), pPin.Put())) ? pPin : nullptr;
    });
}

CPinPtr CQTranscodeGraphUtils::FindPin3(const CFilterPtr& pFilter, REFGUID majorType, bool bSearchDownStream,
                                        bool bIncludeConnected)
{
    return Overload(L"FindPin", L"3", [&](const CKFrame& frame) -> CPinPtr {
        const CPinList outputs = PinsOf(frame, pFilter, PINDIR_OUTPUT);
        CPinPtr pOwn = FirstOf(Eligible(Offering(outputs, majorType), bIncludeConnected));
        if (pOwn || !bSearchDownStream)
            return pOwn;
        // Goes through all outputs, not just those of the requested type. If a splitter's video
        // output is connected to a decoder and connected pins are excluded, that pin is dropped
        // above, but the search still reaches the decoder and can return its free video output.
        for (const CFilterPtr& pNext : FiltersBehind(outputs)) {
            if (CPinPtr pPin = FindPin3(pNext, majorType, true, bIncludeConnected))
                return pPin;
        }
        return nullptr;
    });
}

CPinPtr CQTranscodeGraphUtils::FindPin4(const CFilterPtr& pFilter, REFGUID majorType, REFGUID subType,
                                        bool bIncludeConnected)
{
    return Overload(L"FindPin", L"4", [&](const CKFrame& frame) {
        const CPinList outputs = PinsOf(frame, pFilter, PINDIR_OUTPUT);
        // The major type and subtype must occur in the same media type of the pin, not in two
        // different ones.
        return FirstOf(Eligible(Offering(outputs, majorType, &subType), bIncludeConnected));
    });
}

CPinList CQTranscodeGraphUtils::FindPins1(const CFilterPtr& pFilter, PIN_DIRECTION direction, bool bIncludeConnected)
{
    return Overload(L"FindPins", L"1", [&](const CKFrame& frame) {
        return Eligible(PinsOf(frame, pFilter, direction), bIncludeConnected);
    });
}

CPinList CQTranscodeGraphUtils::FindPins2(const CFilterPtr& pFilter, REFGUID majorType, bool bSearchDownStream,
                                          bool bIncludeConnected)
{
    return Overload(L"FindPins", L"2", [&](const CKFrame& frame) -> CPinList {
        const CPinList outputs = PinsOf(frame, pFilter, PINDIR_OUTPUT);
        CPinList own = Eligible(Offering(outputs, majorType), bIncludeConnected);
        if (!own.empty() || !bSearchDownStream)
            return own;
        const CFilterList following = FiltersBehind(outputs);
        // The first pass asks each following filter for its own pins only, the second goes deeper.
        // If A feeds B and C, B feeds D, and both C and D match, the first pass returns the pins
        // of C, where FindPin3 would reach D through B first.
        for (const bool bDeeper : {false, true}) {
            for (const CFilterPtr& pNext : following) {
                // The first list that is not empty ends the search, so pins of different filters
                // are never mixed.
                if (CPinList pins = FindPins2(pNext, majorType, bDeeper, bIncludeConnected); !pins.empty())
                    return pins;
            }
        }
        return {};
    });
}
