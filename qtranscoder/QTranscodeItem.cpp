/*
 * Holds the settings of one transcoding job (files, format, picture size, rates and audio streams)
 * and offers them through COM methods. Init stores the names and loads the defaults for a format
 * number, the setters then override single values, and the format table answers what kind of
 * output a number means. The work target is made at the first request and dropped whenever a file
 * name is set. Copy collects the values of another item first and applies them under this item's
 * lock.
 */
#include "qtranscoder/QTranscodeItem.h"

#include "foundation/KFileUtilities.h"
#include "foundation/KVariant.h"
#include "platform/WideString.h"
#include "qtranscoder/QTranscodeUtils.h"

#include <algorithm>
#include <tuple>

namespace {

// Both ends belong to the range, and a single format has the same number at both ends.
struct SFormatRange {
    ULONG nFirst;
    ULONG nLast;
    EQTranscodeOutType eType;
    bool bAvc = false;
    // Init answers false for such a format unless it is given a product code.
    bool bNeedsProductCode = false;
};

// The first range that holds a number wins, so a new range must not overlap an earlier one. The
// ranges rely on the numeric order of the enumeration: a value inserted between two ends joins
// that range. The trailing flags are positional, AVC first and product code second, and are false
// where left out.
constexpr SFormatRange kFormatRanges[] = {
    {EQTranscodeOutFormat_MPEG4_QCIF_15_192, EQTranscodeOutFormat_MPEG4_QVGA_15_384, EQTranscodeOutType_Video},
    {EQTranscodeOutFormat_MPEG4_QVGA_15_384_AVC, EQTranscodeOutFormat_MPEG4_VGA_15_960_AVC, EQTranscodeOutType_Video,
     true},
    {EQTranscodeOutFormat_VIDEO_QC_SPECIFIC_LOW, EQTranscodeOutFormat_VIDEO_QC_SPECIFIC_HIGH, EQTranscodeOutType_Video,
     false, true},
    {EQTranscodeOutFormat_MPEG4, EQTranscodeOutFormat_MPEG4, EQTranscodeOutType_Video},
    {EQTranscodeOutFormat_MPEG4_AVC, EQTranscodeOutFormat_MPEG4_AVC, EQTranscodeOutType_Video, true},
    {EQTranscodeOutFormat_AAC, EQTranscodeOutFormat_AAC_192, EQTranscodeOutType_Audio},
    {EQTranscodeOutFormat_JPG, EQTranscodeOutFormat_GIF, EQTranscodeOutType_Image},
    {EQTranscodeOutFormat_IMAGE_QC_SPECIFIC_LOW, EQTranscodeOutFormat_IMAGE_QC_SPECIFIC_HIGH, EQTranscodeOutType_Image,
     false, true},
    {EQTranscodeOutFormat_AUDIO_QC_SPECIFIC_LOW, EQTranscodeOutFormat_AUDIO_QC_SPECIFIC_HIGH, EQTranscodeOutType_Audio,
     false, true},
};

// A number outside the table is no error. It yields a range of its own with the unknown type and
// both flags false, so callers need no separate test.
SFormatRange Classify(ULONG nFormat)
{
    const auto* pRange = std::ranges::find_if(
        kFormatRanges, [&](const SFormatRange& range) { return range.nFirst <= nFormat && nFormat <= range.nLast; });
    return pRange != std::end(kFormatRanges) ? *pRange : SFormatRange{nFormat, nFormat, EQTranscodeOutType_Unknown};
}

// The pointer is tested before the copy is made, which could not be freed otherwise.
void HandOut(const _bstr_t& strValue, BSTR* pResult)
{
    BSTR& result = Out(pResult);
    result = strValue.copy();
}

// Up to the first NUL; no string stays no string.
_bstr_t TextOf(const wchar_t* pszText)
{
    return pszText;
}

} // namespace

HRESULT CQTranscodeItem::FinalConstruct()
{
    return UnlockedMethod(L"FinalConstruct", [&] {
        // The marshaler is aggregated, with this object as its outer unknown. The inner unknown is
        // kept to answer the query for IMarshal.
        return CoCreateFreeThreadedMarshaler(GetControllingUnknown(), m_pUnkMarshaler.Put());
    });
}

void CQTranscodeItem::FinalRelease()
{
    kSource.Frame(L"FinalRelease").Shield([&] {
        m_ClassFactory.Clear();
        m_pUnkMarshaler.Reset();
    });
}

HRESULT CQTranscodeItem::InternalQueryInterface(REFIID riid, void** ppv)
{
    // With the free-threaded marshaler, other apartments in the process get a direct pointer
    // instead of a proxy. Calls can therefore arrive on different threads at once, and COM does
    // not serialise them.
    if (riid == IID_IMarshal && m_pUnkMarshaler)
        return m_pUnkMarshaler->QueryInterface(riid, ppv);
    return QueryAmong<IQTranscodeItem, IQTranscodeItemInt, IDispatch, ISupportErrorInfo>(this, riid, ppv);
}

STDMETHODIMP CQTranscodeItem::Init(BSTR strInFile, BSTR strOutFile, ULONG nFormat, VARIANT varQCProductCode,
                                   VARIANT_BOOL* pRetval)
{
    return Method(L"Init", [&] {
        m_strInFile = strInFile;
        m_strOutFile = strOutFile;
        m_strWorkTarget = {};
        m_nFormat = nFormat;

        // Only a string variant counts as a product code. An empty string passes as one, while a
        // number or an empty variant does not.
        const bool bHasProductCode = varQCProductCode.vt == VT_BSTR;
        m_strQCProductCode = bHasProductCode ? varQCProductCode.bstrVal : L"";
        // Leaves with the new names, format and empty code already stored, while size, rates and
        // stream count keep their former values.
        if (Classify(nFormat).bNeedsProductCode && !bHasProductCode) {
            Out(pRetval) = VARIANT_FALSE;
            return;
        }

        // Cleared first, so an unspecified format ends up with zeros and not with the values of an
        // earlier Init.
        m_nWidth = m_nHeight = m_nBitrate = 0;
        m_fFramerate = 0;
        m_nAudioStreams = 1;
        if (nFormat != EQTranscodeOutFormat_Unspecified)
            CQTranscodeUtils::GetFormatParams(static_cast<EQTranscodeOutFormat>(nFormat), m_nWidth, m_nHeight,
                                              m_fFramerate, m_nBitrate);
        Out(pRetval) = VARIANT_TRUE;
    });
}

STDMETHODIMP CQTranscodeItem::IsInited(VARIANT_BOOL* pRetval)
{
    // Looks at the two names alone. Setting them through the properties is enough, and an Init
    // that answered false for want of a product code does not change the result.
    return Method(L"IsInited",
                  [&] { Out(pRetval) = ToVariantBool(m_strInFile.length() > 0 && m_strOutFile.length() > 0); });
}

STDMETHODIMP CQTranscodeItem::get_InFile(BSTR* pRetval)
{
    return Method(L"get_InFile", [&] { HandOut(m_strInFile, pRetval); });
}

STDMETHODIMP CQTranscodeItem::put_InFile(BSTR strValue)
{
    return Method(L"put_InFile", [&] {
        m_strInFile = strValue;
        // The next GetWorkTarget makes a new target, although the path is built from the output
        // name.
        m_strWorkTarget = {};
    });
}

STDMETHODIMP CQTranscodeItem::get_OutFile(BSTR* pRetval)
{
    return Method(L"get_OutFile", [&] { HandOut(m_strOutFile, pRetval); });
}

STDMETHODIMP CQTranscodeItem::put_OutFile(BSTR strValue)
{
    return Method(L"put_OutFile", [&] {
        m_strOutFile = strValue;
        // The target is derived from this name; kept, it would still belong to the old output.
        m_strWorkTarget = {};
    });
}

STDMETHODIMP CQTranscodeItem::get_Format(ULONG* pRetval)
{
    return Method(L"get_Format", [&] { Out(pRetval) = m_nFormat; });
}

STDMETHODIMP CQTranscodeItem::put_Format(ULONG nValue)
{
    // Changes the number alone. Size and rates are not reloaded and no product code is asked for,
    // which is Init's work, but IsAVC and GetOutType follow at once.
    return Method(L"put_Format", [&] { m_nFormat = nValue; });
}

STDMETHODIMP CQTranscodeItem::get_QCProductCode(BSTR* pRetval)
{
    return Method(L"get_QCProductCode", [&] { HandOut(m_strQCProductCode, pRetval); });
}

STDMETHODIMP CQTranscodeItem::put_QCProductCode(BSTR strValue)
{
    return Method(L"put_QCProductCode", [&] { m_strQCProductCode = strValue; });
}

// The source is read before this item is locked: two items that are copied into each other at the same time would
// otherwise each wait for the other's lock.
STDMETHODIMP CQTranscodeItem::Copy(IQTranscodeItem* piVal)
{
    // Filled without the lock and applied under it, in the order of reading.
    CChanges changes;
    const HRESULT hr =
        UnlockedMethod(L"Copy", [&] { ReadSource(CComPtr<IQTranscodeItem>(piVal).As<IQTranscodeItemInt>(), changes); });

    // What was read before a failure is copied too.
    const CKLockHolder holder(&m_ItemLock);
    for (const auto& change : changes)
        change();
    // A failure is returned even though the values read before it have been applied.
    return hr;
}

// Touches no member: it only lists the changes, none of which can fail.
void CQTranscodeItem::ReadSource(const CComPtr<IQTranscodeItemInt>& pSource, CChanges& changes)
{
    // The value is copied into the change, so the local variables below can be reused; the member
    // is reached by reference when the change runs.
    const auto set = [&](auto& member, auto value) { changes.emplace_back([&member, value] { member = value; }); };

    set(m_strInFile, TextOf(pSource.Read(&IQTranscodeItemInt::get_InFile)));
    // Queued right after the input name, so the old target is dropped even if reading the output
    // name fails.
    changes.emplace_back([this] { m_strWorkTarget = {}; });
    set(m_strOutFile, TextOf(pSource.Read(&IQTranscodeItemInt::get_OutFile)));
    set(m_nFormat, pSource.Read(&IQTranscodeItemInt::get_Format));
    set(m_strQCProductCode, TextOf(pSource.Read(&IQTranscodeItemInt::get_QCProductCode)));

    ULONG nWidth = 0;
    ULONG nHeight = 0;
    double fFramerate = 0;
    ULONG nBitrate = 0;
    ULONG nStreams = 0;
    // The source is asked for its type, because this item's own format has not been changed yet at
    // this point.
    switch (pSource.Read(&IQTranscodeItemInt::GetOutType)) {
    case EQTranscodeOutType_Video:
        pSource.Check(pSource->GetVideoParams(&nWidth, &nHeight, &fFramerate, &nBitrate));
        set(m_nWidth, nWidth);
        set(m_nHeight, nHeight);
        set(m_fFramerate, fFramerate);
        set(m_nBitrate, nBitrate);
        // Overwrites the local bit rate after the video's was queued. If the video gave 384 and
        // this call gives 128, the queued 384 is what gets applied; only the stream count is taken
        // from here.
        pSource.Check(pSource->GetAudioParams(&nBitrate, &nStreams));
        set(m_nAudioStreams, nStreams);
        break;
    case EQTranscodeOutType_Audio:
        pSource.Check(pSource->GetAudioParams(&nBitrate, &nStreams));
        set(m_nBitrate, nBitrate);
        set(m_nAudioStreams, nStreams);
        break;
    case EQTranscodeOutType_Image:
        pSource.Check(pSource->GetImageParams(&nWidth, &nHeight));
        set(m_nWidth, nWidth);
        set(m_nHeight, nHeight);
        break;
    // For an unknown type the names, the format and the product code are copied, and the numbers
    // stay as they are.
    default:
        break;
    }
}

STDMETHODIMP CQTranscodeItem::GetWorkTarget(BSTR* pRetval)
{
    return Method(L"GetWorkTarget", [&](const CKFrame& frame) {
        // An empty path means that no target has been made since a name was last set. Later calls
        // return the same one.
        if (m_strWorkTarget.GetPath().empty()) {
            // Without a temporary directory the job writes beside its output.
            const std::wstring strOutFile = ToString(m_strOutFile);
            std::wstring strCandidate = strOutFile;
            frame.Try([&] {
                // The parts are joined without a separator, so the directory has to end in one:
                // "C:\Temp\" and "D:\Out\a.mp4" give "C:\Temp\a.mp4". If either call throws, the
                // assignment does not happen and the candidate stays the output file.
                strCandidate = CKFileUtilities::GetTempDirectory() + CKFileUtilities::GetFilenameFromPath(strOutFile);
            });
            m_strWorkTarget = CQWorkTarget(strCandidate, strOutFile);
        }
        HandOut(m_strWorkTarget.GetPath().c_str(), pRetval);
    });
}

// Takes the values without a range check, zeros included. Size and bit rate share their members
// with the image and audio settings.
STDMETHODIMP CQTranscodeItem::SetVideoParams(ULONG nWidth, ULONG nHeight, double fFramerate, ULONG nBitrate,
                                             VARIANT_BOOL* pRetval)
{
    return Method(L"SetVideoParams", [&] {
        m_nWidth = nWidth;
        m_nHeight = nHeight;
        m_fFramerate = fFramerate;
        m_nBitrate = nBitrate;
        Out(pRetval) = VARIANT_TRUE;
    });
}

STDMETHODIMP CQTranscodeItem::GetVideoParams(ULONG* nWidth, ULONG* nHeight, double* fFramerate, ULONG* nBitrate)
{
    return Method(L"GetVideoParams", [&] {
        // All the pointers go through Out before the first value is assigned.
        std::tie(Out(nWidth), Out(nHeight), Out(fFramerate), Out(nBitrate)) =
            std::tie(m_nWidth, m_nHeight, m_fFramerate, m_nBitrate);
    });
}

STDMETHODIMP CQTranscodeItem::SetAudioParams(ULONG nBitrate, VARIANT nStreams, VARIANT_BOOL* pRetval)
{
    return Method(L"SetAudioParams", [&] {
        // Zero means "leave the rate alone", and a stream count that is not numeric is ignored
        // likewise, so a caller can set one without the other.
        if (nBitrate != 0)
            m_nBitrate = nBitrate;
        if (CKVariant::IsNumeric(nStreams))
            m_nAudioStreams = static_cast<ULONG>(CKVariant::ToInt(nStreams));
        Out(pRetval) = VARIANT_TRUE;
    });
}

STDMETHODIMP CQTranscodeItem::GetAudioParams(ULONG* nBitrate, ULONG* nStreams)
{
    // There is one bit rate per item. For a video item this is the rate set for the video.
    return Method(L"GetAudioParams",
                  [&] { std::tie(Out(nBitrate), Out(nStreams)) = std::tie(m_nBitrate, m_nAudioStreams); });
}

STDMETHODIMP CQTranscodeItem::SetImageParams(ULONG nWidth, ULONG nHeight, VARIANT_BOOL* pRetval)
{
    return Method(L"SetImageParams", [&] {
        m_nWidth = nWidth;
        m_nHeight = nHeight;
        Out(pRetval) = VARIANT_TRUE;
    });
}

STDMETHODIMP CQTranscodeItem::GetImageParams(ULONG* nWidth, ULONG* nHeight)
{
    return Method(L"GetImageParams", [&] { std::tie(Out(nWidth), Out(nHeight)) = std::tie(m_nWidth, m_nHeight); });
}

STDMETHODIMP CQTranscodeItem::IsAVC(VARIANT_BOOL* pRetval)
{
    // Worked out from the current format number at each call, so there is no stored flag to keep
    // in step.
    return Method(L"IsAVC", [&] { Out(pRetval) = ToVariantBool(Classify(m_nFormat).bAvc); });
}

STDMETHODIMP CQTranscodeItem::AudioStreams(ULONG* pRetval)
{
    return Method(L"AudioStreams", [&] { Out(pRetval) = m_nAudioStreams; });
}

STDMETHODIMP CQTranscodeItem::GetOutType(ULONG* nType)
{
    return Method(L"GetOutType", [&] { Out(nType) = Classify(m_nFormat).eType; });
}
