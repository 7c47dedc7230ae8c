/*
 * Lists the streams of a media source with the help of a DirectShow graph, and tells the media
 * type, length and frame rate of the chosen one. Setting a filter or a file name starts a fresh
 * graph, adds the source and fills m_Streams, from behind a splitter if the source delivers bare
 * bytes. The getters then work on that list, in which m_nCurrent marks the chosen stream. So a
 * source has to be set first: until then the count is 0 and the calls that need a stream fail.
 */
#include "standins/wine/MediaDetector.h"

namespace {

// Media time counts in units of 100 nanoseconds: a duration of 25,000,000 is 2.5 seconds, a frame
// time of 400,000 is 25 frames a second.
constexpr double kMediaTimePerSecond = 1e7;

// The registered filters that take the type, by falling merit.
std::vector<CComPtr<IMoniker>> FindFiltersFor(const CMediaType& type)
{
    // The mapper takes types as pairs of major type and subtype, so these two GUIDs count as one
    // type in the call below. The call also demands an output pin, which keeps renderers out.
    const GUID types[] = {type.majortype, type.subtype};
    CComPtr<IEnumMoniker> pEnum;
    ThrowIfFailed(CComPtr<IFilterMapper2>::Create(CLSID_FilterMapper2)
                      ->EnumMatchingFilters(pEnum.Put(), 0, FALSE, MERIT_UNLIKELY, TRUE, 1, types, nullptr, nullptr,
                                            FALSE, TRUE, 0, nullptr, nullptr, nullptr));
    return Drain<IMoniker>(pEnum);
}

std::vector<CComPtr<IPin>> PinsOf(const CComPtr<IBaseFilter>& pFilter, PIN_DIRECTION direction)
{
    auto pins = Drain<IPin>(pFilter.Read(&IBaseFilter::EnumPins));
    std::erase_if(pins, [&](const CComPtr<IPin>& pPin) { return pPin.Read(&IPin::QueryDirection) != direction; });
    return pins;
}

} // namespace

STDMETHODIMP CMediaDetector::put_Filter(IUnknown* pSource)
{
    return ComCall([&] {
        const auto pFilter = CComPtr(pSource).As<IBaseFilter>();
        StartGraph();
        ThrowIfFailed(m_pGraph->AddFilter(pFilter, L"Source"));
        FindStreams(pFilter);
    });
}

STDMETHODIMP CMediaDetector::put_Filename(BSTR strPath)
{
    return ComCall([&] {
        StartGraph();
        CComPtr<IBaseFilter> pFilter;
        ThrowIfFailed(m_pGraph->AddSourceFilter(&Deref(strPath), L"Source", pFilter.Put()));
        FindStreams(pFilter);
    });
}

STDMETHODIMP CMediaDetector::get_OutputStreams(LONG* pnStreams)
{
    return ComCall([&] { Deref(pnStreams) = static_cast<LONG>(m_Streams.size()); });
}

STDMETHODIMP CMediaDetector::put_CurrentStream(LONG nStream)
{
    if (static_cast<size_t>(nStream) >= m_Streams.size())
        return E_INVALIDARG;
    // A negative number has been turned down too, as the cast to size_t makes it huge.
    m_nCurrent = nStream;
    return S_OK;
}

STDMETHODIMP CMediaDetector::get_StreamMediaType(AM_MEDIA_TYPE* pType)
{
    return ComCall([&] {
        AM_MEDIA_TYPE& type = Deref(pType);
        // Detach hands the copy's format block to the caller, who has to free it. The stream keeps
        // its own.
        type = CMediaType(GetCurrent().type).Detach();
    });
}

STDMETHODIMP CMediaDetector::get_StreamLength(double* pfSeconds)
{
    return ComCall([&] {
        const LONGLONG nDuration = GetCurrent().pPin.As<IMediaSeeking>().Read(&IMediaSeeking::GetDuration);
        Deref(pfSeconds) = static_cast<double>(nDuration) / kMediaTimePerSecond;
    });
}

STDMETHODIMP CMediaDetector::get_FrameRate(double* pfFramerate)
{
    return ComCall([&] {
        const auto* pVideo = GetCurrent().type.GetFormat<VIDEOINFOHEADER>(FORMAT_VideoInfo);
        if (!pVideo || pVideo->AvgTimePerFrame <= 0)
            return VFW_E_INVALIDMEDIATYPE;
        Deref(pfFramerate) = kMediaTimePerSecond / static_cast<double>(pVideo->AvgTimePerFrame);
        return S_OK;
    });
}

std::vector<CMediaDetector::SStream> CMediaDetector::StreamsOf(const CComPtr<IBaseFilter>& pFilter)
{
    std::vector<SStream> streams;
    for (const CComPtr<IPin>& pPin : PinsOf(pFilter, PINDIR_OUTPUT)) {
        // A pin that offers no type is left out, so stream numbers can differ from pin numbers.
        if (const std::vector<CMediaType> types = MediaTypesOf(pPin); !types.empty())
            streams.push_back({pPin, types.front()});
    }
    return streams;
}

void CMediaDetector::StartGraph()
{
    // The old streams go first: if a later step fails, the detector is left empty and does not
    // answer for the former source.
    m_Streams.clear();
    m_nCurrent = 0;
    m_pGraph = CComPtr<IGraphBuilder>::Create(CLSID_FilterGraph);
}

void CMediaDetector::FindStreams(const CComPtr<IBaseFilter>& pSource)
{
    const std::vector<SStream> streams = StreamsOf(pSource);
    // One lone byte stream means that the file is still unsplit. A source that shows several pins,
    // or one of video or sound, is taken as it is.
    const bool bUnsplit = streams.size() == 1 && streams.front().type.majortype == MEDIATYPE_Stream;
    m_Streams = bUnsplit ? StreamsOf(ConnectSplitter(streams.front())) : streams;
}

CComPtr<IBaseFilter> CMediaDetector::ConnectSplitter(const SStream& bytes) const
{
    for (const CComPtr<IMoniker>& pMoniker : FindFiltersFor(bytes.type)) {
        CComPtr<IBaseFilter> pSplitter;
        if (FAILED(pMoniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, pSplitter.PutVoid())))
            continue;
        // A filter must be in the graph before its pins can be connected. One that will not
        // connect is taken out again before the next is tried.
        ThrowIfFailed(m_pGraph->AddFilter(pSplitter, L"Splitter"));
        const auto inputs = PinsOf(pSplitter, PINDIR_INPUT);
        if (!inputs.empty() && SUCCEEDED(m_pGraph->ConnectDirect(bytes.pPin, inputs.front(), nullptr)))
            return pSplitter;
        m_pGraph->RemoveFilter(pSplitter);
    }
    ThrowComError(VFW_E_UNSUPPORTED_STREAM);
}

const CMediaDetector::SStream& CMediaDetector::GetCurrent() const
{
    if (m_Streams.empty())
        ThrowComError(E_INVALIDARG);
    // The index is in range here: put_CurrentStream checks it against this list, and StartGraph
    // sets it to 0 whenever it clears the list.
    return m_Streams[m_nCurrent];
}
