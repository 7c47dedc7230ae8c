// The settings of the Emuzed encoder DMOs, which are written to the property bag of their wrapper filter.
#include "qtranscoder/QTranscodeUtils.h"

#include "qtranscoder/QJobParams.h"
#include "qtranscoder/QTranscodeErrors.h"
#include "qtranscoder/QTranscodeGraphs.h"

#include <dvdmedia.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

using CPropertyBagPtr = CComPtr<IPropertyBag>;

constexpr ULONG kEncoderLevel = 5;

// For the 32-bit integer types, which share one field.
bool WriteInteger(const CPropertyBagPtr& pBag, const wchar_t* pszName, VARTYPE type, ULONG nValue)
{
    VARIANT value{};
    V_VT(&value) = type;
    V_UI4(&value) = nValue;
    return SUCCEEDED(pBag->Write(pszName, &value));
}

// The encoders differ in which of the two unsigned types they take.
bool WriteUnsigned(const CPropertyBagPtr& pBag, const wchar_t* pszName, ULONG nValue)
{
    return WriteInteger(pBag, pszName, VT_UINT, nValue) || WriteInteger(pBag, pszName, VT_UI4, nValue);
}

bool WriteFrameRate(const CPropertyBagPtr& pBag, double fFramerate)
{
    _variant_t value(static_cast<float>(fFramerate));
    const auto nWholeFrames = static_cast<ULONG>(std::fmin(std::fmax(fFramerate, 0), ULONG_MAX));
    return SUCCEEDED(pBag->Write(L"FrameRate", &value)) || WriteInteger(pBag, L"VOPRate", VT_UI4, nWholeFrames);
}

// The picture is fitted into the box, but never blown up. The ratio is the source's shorter side over its longer.
CSize ChooseFrameSize(CSize source, double fRatio, CSize fitted)
{
    if (fitted.cx <= source.cx && fitted.cy <= source.cy)
        return fitted;
    if (const int nQuotient = source.cx / source.cy; nQuotient == fRatio)
        return source;
    if (source.cx > source.cy)
        return {source.cx, static_cast<int>(source.cx * fRatio)};
    return {static_cast<int>(source.cy * fRatio), source.cy};
}

// Writes nothing when the size of the encoder's input is unknown.
bool WriteScaling(const CPropertyBagPtr& pBag, const CFilterPtr& pEncoder, CSize box)
{
    int nWidth = 0;
    int nHeight = 0;
    const double fRatio = CQTranscodeUtils::getAspectRatio(pEncoder, nWidth, nHeight);
    const CSize fitted = CQTranscodeUtils::GetResizedSize({nWidth, nHeight}, box, true);
    if (nWidth <= 0 || nHeight <= 0)
        return true;
    const CSize size = ChooseFrameSize({nWidth, nHeight}, fRatio, fitted);
    const auto even = [](ULONG nSide) { return nSide + nSide % 2; };
    return WriteUnsigned(pBag, L"ScalingHeight", even(size.cy)) && WriteUnsigned(pBag, L"ScalingWidth", even(size.cx));
}

std::optional<CMediaType> ConnectedVideoInput(const CFilterPtr& pFilter)
{
    CComPtr<IEnumPins> pEnum;
    if (FAILED(pFilter->EnumPins(pEnum.Put())))
        return std::nullopt;
    pEnum->Reset();
    for (const CPinPtr& pPin : Drain<IPin>(pEnum)) {
        PIN_DIRECTION direction{};
        CMediaType type;
        if (SUCCEEDED(pPin->QueryDirection(&direction)) && direction == PINDIR_INPUT
            && SUCCEEDED(pPin->ConnectionMediaType(&type)) && type.majortype == MEDIATYPE_Video)
            return type;
    }
    return std::nullopt;
}

// The format block of an MPEG type begins with that of the plain type.
template <class Header>
const BITMAPINFOHEADER* BitmapIn(const CMediaType& type, REFGUID plainFormat, REFGUID mpegFormat)
{
    const auto* pHeader = type.GetFormat<Header>(type.formattype == mpegFormat ? mpegFormat : plainFormat);
    return pHeader ? &pHeader->bmiHeader : nullptr;
}

const BITMAPINFOHEADER* BitmapOf(const CMediaType& type)
{
    const auto* pBitmap = BitmapIn<VIDEOINFOHEADER>(type, FORMAT_VideoInfo, FORMAT_MPEGVideo);
    return pBitmap ? pBitmap : BitmapIn<VIDEOINFOHEADER2>(type, FORMAT_VideoInfo2, FORMAT_MPEG2Video);
}

} // namespace

void CQTranscodeUtils::SetAricentVideoEncodeParams(const CComPtr<IBaseFilter>& pEncoder,
                                                   const CComPtr<IQTranscodeItemInt>& pItem)
{
    kSource.Traced(L"SetAricentVideoEncodeParams", [&](const CKFrame& frame) {
        frame.Require(pEncoder && pItem);
        const SQVideoParams params = ReadVideoParams(pItem);
        const auto require = [&](bool bDone, SKLine line = {}) {
            if (!bDone)
                throw frame.Error(GetNotSupportedVideoPropertyText(), EQError_NotSupportedVideoProperty, line);
        };
        const auto pBag = pEncoder.TryAs<IPropertyBag>();
        require(pBag);
        require(WriteInteger(pBag, L"SetEncoderLevel", VT_INT, kEncoderLevel));
        require(WriteUnsigned(pBag, L"BitRate", params.nBitrate));
        if (params.HasSize())
            require(WriteScaling(pBag, pEncoder, params.size));
        require(WriteFrameRate(pBag, params.fFramerate));
    });
}

void CQTranscodeUtils::SetAricentAudioEncodeParams(const CComPtr<IBaseFilter>& pEncoder,
                                                   const CComPtr<IQTranscodeItemInt>& pItem, ULONG nBitrateOverride)
{
    kSource.Traced(L"SetAricentAudioEncodeParams", [&](const CKFrame& frame) {
        frame.Require(pEncoder && pItem);
        if (const auto pBag = pEncoder.TryAs<IPropertyBag>()) {
            const ULONG nBitrate = ReadAudioBitrate(pItem, nBitrateOverride);
            if (WriteInteger(pBag, L"BitRate", nBitrate > 0 ? VT_I4 : VT_EMPTY, nBitrate))
                return;
        }
        throw frame.Error(CQTranscodeGraphs::GetNotSupportedGraphText(), EQError_NotSupportedGraph);
    });
}

double CQTranscodeUtils::getAspectRatio(const CComPtr<IBaseFilter>& pFilter, int& nWidth, int& nHeight)
{
    kSource.Frame(L"getAspectRatio").TraceEntry();
    const std::optional<CMediaType> type = ConnectedVideoInput(pFilter);
    if (!type)
        return 0;
    const BITMAPINFOHEADER* pBitmap = BitmapOf(*type);
    if (!pBitmap)
        return std::nan("");
    nWidth = std::abs(pBitmap->biWidth);
    nHeight = std::abs(pBitmap->biHeight); // negative for a top-down picture
    return static_cast<double>(std::min(nWidth, nHeight)) / std::max(nWidth, nHeight);
}
