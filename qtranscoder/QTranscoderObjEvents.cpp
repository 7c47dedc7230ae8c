// The transcoder's events. Each is a new media item, whose properties are set in a fixed order.
#include "qtranscoder/QTranscoderObj.h"

#include "qtranscoder/QMediaItem.h"
#include "qtranscoder/QTranscodeConstants.h"

#include <algorithm>

namespace {

// Keeps the order of the properties: the type is set on construction, the caller's own come next,
// and Finish adds the timestamp last. The methods are const because they change the media item,
// not the builder.
class CEventBuilder {
public:
    explicit CEventBuilder(EQTranscodeEvent eEvent) { Set(TRANSCODE_EVENT_PROPERTY_TYPE, static_cast<LONG>(eEvent)); }

    void Set(const wchar_t* pszName, const _variant_t& varValue) const
    {
        m_Event.SetValue(pszName, TRANSCODE_NS, varValue);
    }

    // Without an item the event still goes out, just without the two files and the format.
    void SetJob(const CComPtr<IQTranscodeItemInt>& pItem) const
    {
        if (!pItem)
            return;
        Set(TRANSCODE_EVENT_PROPERTY_INFILE, pItem.Read(&IQTranscodeItemInt::get_InFile));
        Set(TRANSCODE_EVENT_PROPERTY_OUTFILE, pItem.Read(&IQTranscodeItemInt::get_OutFile));
        Set(TRANSCODE_EVENT_PROPERTY_OUTFORMAT, static_cast<LONG>(pItem.Read(&IQTranscodeItemInt::get_Format)));
    }

    CComPtr<IDispatch> Finish() const
    {
        // Milliseconds since the system started, not a time of day. The 32-bit count wraps to zero
        // after about 49.7 days, so a later event can carry a smaller number.
        Set(TRANSCODE_EVENT_PROPERTY_TIMESTAMP, GetTickCount());
        return m_Event.Get().As<IDispatch>();
    }

private:
    CQMediaItem m_Event = CQMediaItem::Create();
};

} // namespace

void CQTranscoder::DispatchTranscodeEvent(EQTranscodeEvent eEvent, const CItemPtr& pItem)
{
    kSource.Guard(L"DispatchTranscodeEvent", [&] {
        const CEventBuilder event(eEvent);
        event.SetJob(pItem);
        DispatchEvent(event.Finish());
    });
}

void CQTranscoder::DispatchErrorEvent(const CItemPtr& pItem, const std::wstring& strDescription)
{
    kSource.Guard(L"DispatchErrorEvent", [&] {
        const CEventBuilder event(EQTranscodeEvent_Error);
        event.SetJob(pItem);
        // With no text the property is left out altogether, rather than set to an empty string.
        if (!strDescription.empty())
            event.Set(TRANSCODE_EVENT_PROPERTY_ERRORDESCRIPTION, strDescription.c_str());
        DispatchEvent(event.Finish());
    });
}

// Of a total of 60000, a position of 70000 is reported as 60000, and so is -1, which is huge when
// read as unsigned. Conclude passes the duration twice, which gives 0 of 0 when the duration is
// unknown.
void CQTranscoder::DispatchProgressEvent(LONGLONG nDone, LONGLONG nTotal, const CItemPtr& pItem)
{
    kSource.Guard(L"DispatchProgressEvent", [&] {
        const CEventBuilder event(EQTranscodeEvent_Progress);
        // Compared without their signs, so that a negative position counts as the whole too.
        event.Set(TRANSCODE_EVENT_PROPERTY_PROGRESSDONE, static_cast<LONGLONG>(std::min<ULONGLONG>(nDone, nTotal)));
        event.Set(TRANSCODE_EVENT_PROPERTY_PROGRESSTOTAL, nTotal);
        // The job follows the two numbers here, while an error event has it before the
        // description.
        event.SetJob(pItem);
        DispatchEvent(event.Finish());
    });
}
