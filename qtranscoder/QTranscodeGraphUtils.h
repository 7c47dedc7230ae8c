// The DirectShow operations that graphs are built from: adding, finding, connecting, naming and listing filters and
// pins. Failures are CKExceptions; a search that finds nothing is no failure.
#pragma once

#include "foundation/KFrame.h"
#include "platform/DirectShow.h"

#include <string>
#include <vector>

using CGraphPtr = CComPtr<IGraphBuilder>;
using CFilterPtr = CComPtr<IBaseFilter>;
using CPinPtr = CComPtr<IPin>;
using CFilterList = std::vector<CFilterPtr>;
using CPinList = std::vector<CPinPtr>;

// Frees a media type that an enumerator handed out, the record included. Null is allowed.
inline void DeleteMediaType(AM_MEDIA_TYPE* pType) noexcept
{
    CMediaType::Adopt(pType);
}

class CQTranscodeGraphUtils {
public:
    CQTranscodeGraphUtils() = delete;

    // Names. They are empty when the known-filter table has no row, or when DirectShow cannot tell.
    static std::wstring GetFilterName(REFCLSID clsid);
    static std::wstring GetFilterName1(const CFilterPtr& pFilter);
    static std::wstring GetFilterName2(const CPinPtr& pPin);
    static std::wstring GetPinName(const CPinPtr& pPin);

    // A filter is found by its name alone: a class id stands for its name in the known-filter table.
    static CFilterPtr GetFilter(const CGraphPtr& pGraph, REFCLSID clsid);
    static CFilterPtr GetFilter(const CGraphPtr& pGraph, const std::wstring& strName);

    // Writes the names of the graph's filters to the log.
    static void EnumFilters(const CComPtr<IFilterGraph>& pGraph);
    static void ClockOff(const CGraphPtr& pGraph);
    // Refuses a filter that is older than the known-filter table allows.
    static void CheckFilterVersion(const CFilterPtr& pFilter);

    // New filters; an empty name stands for the table's. A source or writer stays in the graph when a later step fails.
    static CFilterPtr AddFilter(const CGraphPtr& pGraph, REFCLSID clsid, const std::wstring& strName = {});
    // The class is a DMO, which the DMO Wrapper Filter hosts as an audio decoder.
    static CFilterPtr AddFilter_Vista(const CGraphPtr& pGraph, REFCLSID clsid, const std::wstring& strName = {});
    static CFilterPtr AddSource(const CGraphPtr& pGraph, REFCLSID clsid, const std::wstring& strFile,
                                const std::wstring& strName = {});
    static CFilterPtr AddWriter(const CGraphPtr& pGraph, const CFilterPtr& pUpStream, const std::wstring& strOutPin,
                                REFCLSID clsid, const std::wstring& strFile, const AM_MEDIA_TYPE* pType,
                                const std::wstring& strName = {});

    // Pin searches, in the filter's own order. A null filter has no pins; only output pins are found by media type.
    static CPinPtr FindPin1(const CFilterPtr& pFilter, PIN_DIRECTION direction, bool bIncludeConnected);
    static CPinPtr FindPin2(const CFilterPtr& pFilter, const std::wstring& strId);
    // Down-stream, each branch is followed to its end before the next.
    static CPinPtr FindPin3(const CFilterPtr& pFilter, REFGUID majorType, bool bSearchDownStream,
                            bool bIncludeConnected);
    static CPinPtr FindPin4(const CFilterPtr& pFilter, REFGUID majorType, REFGUID subType, bool bIncludeConnected);
    static CPinList FindPins1(const CFilterPtr& pFilter, PIN_DIRECTION direction, bool bIncludeConnected);
    // The pins of one filter. Down-stream, all directly following filters are asked before any deeper one.
    static CPinList FindPins2(const CFilterPtr& pFilter, REFGUID majorType, bool bSearchDownStream,
                              bool bIncludeConnected);

    // Intelligent connect between filters of the graph. An empty or unknown input pin id means the first free input.
    static void ConnectFilters1(const CGraphPtr& pGraph, const CPinPtr& pOutPin, const CFilterPtr& pInFilter,
                                const std::wstring& strInPin = {});
    static void ConnectFilters2(const CGraphPtr& pGraph, const CFilterPtr& pOutFilter, const std::wstring& strOutPin,
                                const CFilterPtr& pInFilter, const std::wstring& strInPin = {});
    static void ConnectFilters3(const CGraphPtr& pGraph, const CFilterPtr& pOutFilter, REFGUID majorType,
                                const CFilterPtr& pInFilter, const std::wstring& strInPin = {});

    // Adds a new filter and connects it behind an output. A failure takes the filter out of the graph again.
    static CFilterPtr ConnectFilter(const CGraphPtr& pGraph, const CPinPtr& pOutPin, REFCLSID clsid,
                                    const std::wstring& strName = {}, const std::wstring& strInPin = {});
    static CFilterPtr ConnectFilter(const CGraphPtr& pGraph, const CFilterPtr& pOutFilter,
                                    const std::wstring& strOutPin, REFCLSID clsid, const std::wstring& strName = {},
                                    const std::wstring& strInPin = {});
    // On Windows Vista and newer this one loads the class as a DMO.
    static CFilterPtr ConnectFilter(const CGraphPtr& pGraph, const CFilterPtr& pOutFilter, REFGUID majorType,
                                    REFCLSID clsid, const std::wstring& strName = {},
                                    const std::wstring& strInPin = {});

    static const wchar_t* GetPinNotFoundText() { return L"Pin not found."; }
    static const wchar_t* GetMediatypePinNotFoundText() { return L"Pin for requested mediatype not found."; }
    static const wchar_t* GetInvalidFilterVersionText() { return L"Invalid filter version."; }

private:
    // The class is spread over several files, which error records name as one.
    static constexpr CKSource kSource{L".\\QTranscodeGraphUtils", L"CQTranscodeGraphUtils"};

    // The body of one of several overloads: its entry trace carries a number that its error records do not.
    template <class Body>
    static auto Overload(const wchar_t* pszFunction, const wchar_t* pszNumber, Body&& body, SKLine line = {})
    {
        kSource.Frame(pszFunction).TraceEntry(pszNumber);
        return kSource.Guard(pszFunction, body, line);
    }
};
