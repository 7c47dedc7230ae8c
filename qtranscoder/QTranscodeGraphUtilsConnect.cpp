// The operations that add filters to a graph and connect them.
#include "qtranscoder/QTranscodeGraphUtils.h"

#include "foundation/KCOMUtilities.h"
#include "foundation/KGUID.h"
#include "foundation/KVersionHelper.h"
#include "qtranscoder/QTranscodeErrors.h"

#include <dmodshow.h>
#include <dmoreg.h>

namespace {

using Utils = CQTranscodeGraphUtils;

// Adds filters to a graph and joins them pin to pin. A filter is created, named and added first,
// and only then connected, with pins that come from the pin searches or from the caller. The
// ConnectFilter overloads run both steps through AddAndConnect, which takes the new filter out
// again if the connection fails. Each public connecting function checks its arguments before it
// starts the annotated work, because the text added to a failure asks the same filters and pins
// for their names. Since these functions also call one another, one failure can be described at
// more than one level.
CFilterPtr AddNamed(const CKFrame& frame, const CGraphPtr& pGraph, const CFilterPtr& pFilter, REFCLSID clsid,
                    const std::wstring& strGivenName)
{
    const std::wstring strName = strGivenName.empty() ? Utils::GetFilterName(clsid) : strGivenName;
    // A class without a row and without a given name is added with a null name, for which the
    // graph makes one up. GetFilter cannot find such a filter by its class id later.
    frame.Check(pGraph->AddFilter(pFilter, strName.empty() ? nullptr : strName.c_str()));
    return pFilter;
}

// Reports failure as false, both for a filter without the wrapper interface and for a class that
// cannot be loaded as an audio decoder DMO. The caller turns it into an error.
bool HostAudioDecoder(const CFilterPtr& pWrapperFilter, REFCLSID dmo)
{
    const auto pWrapper = pWrapperFilter.TryAs<IDMOWrapperFilter>();
    return pWrapper && SUCCEEDED(pWrapper->Init(dmo, DMOCATEGORY_AUDIO_DECODER));
}

// The pin searches return null for a pin that is not there. This turns the null into an exception
// where a connection cannot go on without the pin.
CPinPtr RequirePin(const CKFrame& frame, CPinPtr pPin, SKLine line = {})
{
    if (!pPin)
        throw frame.Error(Utils::GetPinNotFoundText(), EQError_PinNotFound, line);
    return pPin;
}

CPinPtr RequireOutputOfType(const CKFrame& frame, const CFilterPtr& pFilter, REFGUID majorType)
{
    // The two false arguments restrict the search to this filter and to its unconnected pins, so
    // an output that offers the type but is already in use counts as not found.
    CPinPtr pPin = Utils::FindPin3(pFilter, majorType, false, false);
    if (!pPin)
        throw frame.Error(Utils::GetMediatypePinNotFoundText(), EQError_PinForMediaTypeNotFound);
    return pPin;
}

// Looks for the id even when it is empty.
void ConnectToNamedInput(const CKFrame& frame, const CGraphPtr& pGraph, const CPinPtr& pOutPin,
                         const CFilterPtr& pInFilter, const std::wstring& strInPin)
{
    // An id that the filter does not know is no error: the connection falls back to the first free
    // input. The fallback passes no id, so ConnectFilters1 takes the branch for an empty id and
    // does not come back here.
    if (const CPinPtr pInPin = Utils::FindPin2(pInFilter, strInPin))
        frame.Check(pGraph->Connect(pOutPin, pInPin));
    else
        Utils::ConnectFilters1(pGraph, pOutPin, pInFilter);
}

void ConnectToInput(const CKFrame& frame, const CGraphPtr& pGraph, const CPinPtr& pOutPin, const CFilterPtr& pInFilter,
                    const std::wstring& strInPin)
{
    // An empty id goes straight to the first free input, without asking the filter for a pin of
    // that id as ConnectToNamedInput would. If every input is connected, the search gives null and
    // RequirePin throws.
    if (strInPin.empty())
        frame.Check(pGraph->Connect(pOutPin, RequirePin(frame, Utils::FindPin1(pInFilter, PINDIR_INPUT, false))));
    else
        ConnectToNamedInput(frame, pGraph, pOutPin, pInFilter, strInPin);
}

// The two ends of a connection, as the parameter "Description" of its failure words them.

std::wstring OutputText(const std::wstring& strPin, const CFilterPtr& pFilter)
{
    // GetFilterName1 refuses null, so the filter must have been checked before a failure is
    // described.
    return L"Pin '" + strPin + L"' of filter '" + Utils::GetFilterName1(pFilter) + L"'";
}

// Names the requested type instead of a pin, since the failure may be that no pin offers it.
std::wstring OutputText(REFGUID majorType, const CFilterPtr& pFilter)
{
    return L"Mediatype '" + CKGUID::GUIDToString(majorType, true) + L"' of filter '" + Utils::GetFilterName1(pFilter)
           + L"'";
}

std::wstring OutputText(const CPinPtr& pPin)
{
    // Read in a statement of its own, which fixes the order of the two name queries. Within one
    // expression it would be unspecified.
    const std::wstring strPin = Utils::GetPinName(pPin);
    return L"Pin '" + strPin + L"' of filter '" + Utils::GetFilterName2(pPin) + L"'";
}

std::wstring InputPinText(const std::wstring& strPin, const CFilterPtr& pFilter)
{
    return L"pin '" + strPin + L"' of filter '" + Utils::GetFilterName1(pFilter) + L"'";
}

// The parentheses mark the pin as a request only: the id may be empty, or the connection may have
// fallen back to another input.
std::wstring InputFilterText(const std::wstring& strPin, const std::wstring& strFilter)
{
    return L"(pin '" + strPin + L"' of) filter '" + strFilter + L"'";
}

void Describe(CKException& exception, const std::wstring& strOutput, const std::wstring& strInput)
{
    // With output pin 'Out' of 'AVI Splitter' and an empty input id on 'Wave Parser', the text
    // reads: Pin 'Out' of filter 'AVI Splitter' and pin '' of filter 'Wave Parser'.
    exception.AddParameter(L"Description", strOutput + L" and " + strInput);
}

// What the ConnectFilter overloads share: the new filter is made by add() and joined to its output by connect(filter).
template <class Add, class Connect, class DescribeOutput>
CFilterPtr AddAndConnect(const CKFrame& frame, const CGraphPtr& pGraph, REFCLSID clsid, const std::wstring& strInPin,
                         Add add, Connect connect, DescribeOutput describeOutput)
{
    // Lives outside the work so that the handler can tell how far it got. Null means that add()
    // failed and there is nothing to take out of the graph.
    CFilterPtr pFilter;
    const auto work = [&] {
        // Stored before connect() runs, so that a failed connection still finds the filter to
        // remove.
        pFilter = add();
        connect(pFilter);
    };
    frame.Annotated(work, [&](CKException& exception) {
        if (pFilter)
            pGraph->RemoveFilter(pFilter);
        const std::wstring strOutput = describeOutput();
        const std::wstring strName = pFilter ? Utils::GetFilterName1(pFilter) : L"";
        // The class id stands in when creation failed, and also when the filter reports no name,
        // as can happen once it has left the graph.
        const std::wstring strFilter = strName.empty() ? CKGUID::GUIDToString(clsid, true) : strName;
        Describe(exception, strOutput, InputFilterText(strInPin, strFilter));
    });
    return pFilter;
}

} // namespace

CFilterPtr CQTranscodeGraphUtils::AddFilter(const CGraphPtr& pGraph, REFCLSID clsid, const std::wstring& strName)
{
    return kSource.Traced(L"AddFilter", [&](const CKFrame& frame) {
        frame.Require(pGraph);
        // Only in-process servers are accepted. The graph is not touched until the object exists
        // and has given its filter interface.
        const auto pFilter = CKCOMUtils::CreateObject(clsid, nullptr, CLSCTX_INPROC_SERVER).As<IBaseFilter>();
        return AddNamed(frame, pGraph, pFilter, clsid, strName);
    });
}

// The class id names the DMO and not the wrapper around it, so an empty name is looked up in the
// table under the DMO's class.
CFilterPtr CQTranscodeGraphUtils::AddFilter_Vista(const CGraphPtr& pGraph, REFCLSID clsid, const std::wstring& strName)
{
    return kSource.Traced(L"AddFilter_Vista", [&](const CKFrame& frame) {
        frame.Require(pGraph);
        CFilterPtr pFilter;
        frame.Require(SUCCEEDED(CoCreateInstance(CLSID_DMOWrapperFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                                 pFilter.PutVoid())));
        // The DMO is loaded before the wrapper joins the graph, so a class that cannot be hosted
        // leaves the graph as it was.
        frame.Require(HostAudioDecoder(pFilter, clsid));
        return AddNamed(frame, pGraph, pFilter, clsid, strName);
    });
}

CFilterPtr CQTranscodeGraphUtils::AddSource(const CGraphPtr& pGraph, REFCLSID clsid, const std::wstring& strFile,
                                            const std::wstring& strName)
{
    return kSource.Traced(L"AddSource", [&](const CKFrame& frame) {
        frame.Require(pGraph);
        CFilterPtr pSource = AddFilter(pGraph, clsid, strName);
        // The file is loaded before the source is returned, because many source filters have no
        // output pins until a file is open. The null type leaves it to the filter to recognise the
        // format.
        frame.Check(pSource.As<IFileSourceFilter>()->Load(strFile.c_str(), nullptr));
        return pSource;
    });
}

CFilterPtr CQTranscodeGraphUtils::AddWriter(const CGraphPtr& pGraph, const CFilterPtr& pUpStream,
                                            const std::wstring& strOutPin, REFCLSID clsid, const std::wstring& strFile,
                                            const AM_MEDIA_TYPE* pType, const std::wstring& strName)
{
    return kSource.Traced(L"AddWriter", [&](const CKFrame& frame) {
        frame.Require(pGraph);
        CFilterPtr pWriter = AddFilter(pGraph, clsid, strName);
        frame.Check(pWriter.As<IFileSinkFilter>()->SetFileName(strFile.c_str(), pType));
        // This call is also what refuses a null up-stream filter, by which time the writer is
        // already in the graph. Without an input id the writer's first free input is normally
        // taken.
        ConnectFilters2(pGraph, pUpStream, strOutPin, pWriter);
        return pWriter;
    });
}

void CQTranscodeGraphUtils::ConnectFilters1(const CGraphPtr& pGraph, const CPinPtr& pOutPin,
                                            const CFilterPtr& pInFilter, const std::wstring& strInPin)
{
    Overload(L"ConnectFilters", L"1", [&](const CKFrame& frame) {
        frame.Require(pGraph && pOutPin && pInFilter);
        // The lookup of the input pin belongs to the annotated work, so a missing pin is described
        // with both ends just like a refused connection.
        const auto connect = [&] { ConnectToInput(frame, pGraph, pOutPin, pInFilter, strInPin); };
        frame.Annotated(connect, [&](CKException& exception) {
            // The output is worded before the input. As two arguments of one call, their order
            // would be unspecified.
            const std::wstring strOutput = OutputText(pOutPin);
            Describe(exception, strOutput, InputPinText(strInPin, pInFilter));
        });
    });
}

void CQTranscodeGraphUtils::ConnectFilters2(const CGraphPtr& pGraph, const CFilterPtr& pOutFilter,
                                            const std::wstring& strOutPin, const CFilterPtr& pInFilter,
                                            const std::wstring& strInPin)
{
    Overload(L"ConnectFilters", L"2", [&](const CKFrame& frame) {
        frame.Require(pGraph && pOutFilter && pInFilter);
        const auto connect = [&] {
            // The output is found by its id alone, whether or not it is connected already. Unlike
            // ConnectFilters1, an empty input id is still tried as an id before the first free
            // input is used.
            ConnectToNamedInput(frame, pGraph, RequirePin(frame, FindPin2(pOutFilter, strOutPin)), pInFilter, strInPin);
        };
        frame.Annotated(connect, [&](CKException& exception) {
            Describe(exception, OutputText(strOutPin, pOutFilter), InputPinText(strInPin, pInFilter));
        });
    });
}

void CQTranscodeGraphUtils::ConnectFilters3(const CGraphPtr& pGraph, const CFilterPtr& pOutFilter, REFGUID majorType,
                                            const CFilterPtr& pInFilter, const std::wstring& strInPin)
{
    Overload(L"ConnectFilters", L"3", [&](const CKFrame& frame) {
        frame.Require(pGraph && pOutFilter && pInFilter);
        const auto connect = [&] {
            // A failure inside ConnectFilters1 is described there with the chosen pin, and again
            // below with the media type. If no output offers the type, only the description below
            // is added.
            ConnectFilters1(pGraph, RequireOutputOfType(frame, pOutFilter, majorType), pInFilter, strInPin);
        };
        frame.Annotated(connect, [&](CKException& exception) {
            Describe(exception, OutputText(majorType, pOutFilter),
                     InputFilterText(strInPin, GetFilterName1(pInFilter)));
        });
    });
}

// The entry traces of the ConnectFilter overloads go on counting those of ConnectFilters.

CFilterPtr CQTranscodeGraphUtils::ConnectFilter(const CGraphPtr& pGraph, const CPinPtr& pOutPin, REFCLSID clsid,
                                                const std::wstring& strName, const std::wstring& strInPin)
{
    return Overload(L"ConnectFilter", L"s4", [&](const CKFrame& frame) {
        // The null class id is refused here, before anything is created.
        frame.Require(pGraph && pOutPin && clsid != GUID_NULL);
        const auto add = [&] { return AddFilter(pGraph, clsid, strName); };
        // Uses the helper instead of ConnectFilters1, so that with an empty input id AddAndConnect
        // alone describes a failure.
        const auto connect = [&](const CFilterPtr& pNew) { ConnectToInput(frame, pGraph, pOutPin, pNew, strInPin); };
        return AddAndConnect(frame, pGraph, clsid, strInPin, add, connect, [&] { return OutputText(pOutPin); });
    });
}

CFilterPtr CQTranscodeGraphUtils::ConnectFilter(const CGraphPtr& pGraph, const CFilterPtr& pOutFilter,
                                                const std::wstring& strOutPin, REFCLSID clsid,
                                                const std::wstring& strName, const std::wstring& strInPin)
{
    return Overload(L"ConnectFilter", L"s5", [&](const CKFrame& frame) {
        frame.Require(pGraph && pOutFilter && clsid != GUID_NULL);
        const auto add = [&] { return AddFilter(pGraph, clsid, strName); };
        const auto connect = [&](const CFilterPtr& pNew) {
            // The output is looked up only after the new filter was added, so an unknown output id
            // costs a creation and a removal.
            ConnectToNamedInput(frame, pGraph, RequirePin(frame, FindPin2(pOutFilter, strOutPin)), pNew, strInPin);
        };
        const auto describeOutput = [&] { return OutputText(strOutPin, pOutFilter); };
        return AddAndConnect(frame, pGraph, clsid, strInPin, add, connect, describeOutput);
    });
}

CFilterPtr CQTranscodeGraphUtils::ConnectFilter(const CGraphPtr& pGraph, const CFilterPtr& pOutFilter,
                                                REFGUID majorType, REFCLSID clsid, const std::wstring& strName,
                                                const std::wstring& strInPin)
{
    return Overload(L"ConnectFilter", L"s6", [&](const CKFrame& frame) {
        frame.Require(pGraph && pOutFilter && clsid != GUID_NULL);
        const auto add = [&] {
            // The class id must therefore be that of an audio decoder DMO on the newer systems,
            // and that of a filter on the older ones.
            return CKVersionHelper::IsWindowsVistaOrNewer() ? AddFilter_Vista(pGraph, clsid, strName)
                                                            : AddFilter(pGraph, clsid, strName);
        };
        const auto connect = [&](const CFilterPtr& pNew) {
            // The output must still be free when this runs, and the first one that offers the type
            // is taken.
            ConnectFilters1(pGraph, RequireOutputOfType(frame, pOutFilter, majorType), pNew, strInPin);
        };
        const auto describeOutput = [&] { return OutputText(majorType, pOutFilter); };
        return AddAndConnect(frame, pGraph, clsid, strInPin, add, connect, describeOutput);
    });
}
