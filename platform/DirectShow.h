// DirectShow's declarations, and its enumerators as lists for a range-for.
#pragma once

#include "platform/ComPtr.h"
#include "platform/MediaType.h"

#define NO_DSHOW_STRSAFE
#include <dshow.h>

#include <string>
#include <vector>

// MinGW-w64 declares these without telling __uuidof.
__CRT_UUID_DECL(IMediaEvent, 0x56a868b6, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70)
__CRT_UUID_DECL(IMediaEventEx, 0x56a868c0, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70)
__CRT_UUID_DECL(IBasicVideo, 0x56a868b5, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70)

// What is left in an enumerator, taken one at a time until it answers anything but S_OK.
template <class Element, class Enumerator>
std::vector<CComPtr<Element>> Drain(const CComPtr<Enumerator>& pEnum)
{
    std::vector<CComPtr<Element>> elements;
    ULONG nFetched = 0;
    for (CComPtr<Element> pElement; pEnum->Next(1, pElement.Put(), &nFetched) == S_OK;)
        elements.push_back(pElement);
    return elements;
}

// The media types that a pin offers; none when it cannot list them.
inline std::vector<CMediaType> MediaTypesOf(const CComPtr<IPin>& pPin)
{
    std::vector<CMediaType> types;
    CComPtr<IEnumMediaTypes> pEnum;
    if (FAILED(pPin->EnumMediaTypes(pEnum.Put())))
        return types;
    ULONG nFetched = 0;
    for (AM_MEDIA_TYPE* pType = nullptr; pEnum->Next(1, &pType, &nFetched) == S_OK && nFetched == 1;)
        types.push_back(CMediaType::Adopt(pType));
    return types;
}

struct SPinInfo {
    CComPtr<IBaseFilter> pOwner;
    std::wstring strName;
};

// A pin's filter and name; both empty when the pin cannot tell.
inline SPinInfo InfoOf(const CComPtr<IPin>& pPin)
{
    PIN_INFO info{};
    if (FAILED(pPin->QueryPinInfo(&info)))
        return {};
    return {CComPtr<IBaseFilter>::Adopt(info.pFilter), info.achName};
}
