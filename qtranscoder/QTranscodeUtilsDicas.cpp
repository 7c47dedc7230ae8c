// The settings of the dicas encoders. An encoder gets the settings whose interfaces it has; what it answers matters
// only where a result is looked at.
#include "qtranscoder/QTranscodeUtils.h"

#include "qtranscoder/QJobParams.h"
#include "qtranscoder/external/Dicas.h"

#include <algorithm>
#include <optional>

namespace {

// Carries a job's video and audio settings over to an encoder filter, asking the filter for one
// interface after another and skipping the settings whose interface it lacks. For video, one
// SQVideoParams is passed along and corrected on the way: first the size becomes the one chosen
// for the encoder, then the bit rate the one it works with, and the H.264 level is looked up from
// both. The order therefore matters. The audio side sets a bit rate, and a separate query tells
// which standard AAC sample rate lies below the encoder's own.
constexpr ULONG kMinBitrate = 15000;
constexpr ULONG kMaxBitrate = 30000000;
// Stands in when the encoder cannot report its own rate. SetAVCBitrate does not set it, but it
// ends up in the parameters, so SetRates hands it to an encoder that also has a rate control.
constexpr ULONG kFallbackBitrate = 500000;
constexpr int kBufferDelay = 4000;

// H.264's profile_idc in bits 16 to 23.
constexpr int kProfileBaseline = 0x420000;
constexpr int kProfileMain = 0x4D0000;
constexpr int kProfileHigh = 0x640000;

// One row of upper bounds, all inclusive. A video fits the row only if it stays within each of
// them.
struct SAVCLevelLimit {
    ULONG nWidth;
    ULONG nHeight;
    double fFramerate;
    ULONG nBitrate;
    // In each row 1.25 times nBitrate, as in 64000 and 80000.
    ULONG nHighProfileBitrate;
    // Ten times the level's number, so 31 is level 3.1. It fits below bit 16 and can be combined
    // with a profile constant by a bitwise or.
    int nLevel;
};

// From H.264's tables, lowest level first. Level 101 is 1b.
// clang-format off
constexpr SAVCLevelLimit AVCLevelLimits[] = {
    { 128,   96,  30.9,     64000,     80000,  10},
    { 176,  144,  15.0,     64000,     80000,  10},
    { 128,   96,  30.9,    128000,    160000, 101},
    { 176,  144,  15.0,    128000,    160000, 101},
    { 176,  144,  30.3,    192000,    240000,  11},
    { 320,  240,  10.0,    192000,    240000,  11},
    { 352,  288,   7.5,    192000,    240000,  11},
    { 320,  240,  20.0,    384000,    480000,  12},
    { 352,  288,  15.2,    384000,    480000,  12},
    { 320,  240,  36.0,    768000,    960000,  13},
    { 352,  288,  30.0,    768000,    960000,  13},
    { 320,  240,  36.0,   2000000,   2500000,  20},
    { 352,  288,  30.0,   2000000,   2500000,  20},
    { 352,  480,  30.0,   4000000,   5000000,  21},
    { 352,  576,  25.0,   4000000,   5000000,  21},
    { 352,  480,  30.7,   4000000,   5000000,  22},
    { 352,  576,  25.6,   4000000,   5000000,  22},
    { 720,  480,  15.0,   4000000,   5000000,  22},
    { 720,  576,  12.5,   4000000,   5000000,  22},
    { 352,  480,  61.4,  10000000,  12500000,  30},
    { 352,  576,  51.1,  10000000,  12500000,  30},
    { 720,  480,  30.0,  10000000,  12500000,  30},
    { 720,  576,  25.0,  10000000,  12500000,  30},
    { 720,  480,  80.0,  14000000,  17500000,  31},
    { 720,  576,  66.7,  14000000,  17500000,  31},
    {1280,  720,  30.0,  14000000,  17500000,  31},
    {1280,  720,  60.0,  20000000,  25000000,  32},
    {1280, 1024,  42.2,  20000000,  25000000,  32},
    {1280,  720,  68.3,  20000000,  25000000,  40},
    {1920, 1088,  30.1,  20000000,  25000000,  40},
    {2048, 1024,  30.0,  20000000,  25000000,  40},
    {1280,  720,  68.3,  50000000,  62500000,  41},
    {1920, 1088,  30.1,  50000000,  62500000,  41},
    {2048, 1024,  30.0,  50000000,  62500000,  41},
    {1920, 1088,  64.0,  50000000,  62500000,  42},
    {2048, 1024,  60.0,  50000000,  62500000,  42},
    {1920, 1088,  72.3, 135000000, 168750000,  50},
    {2048, 1024,  72.0, 135000000, 168750000,  50},
    {2048, 1088,  67.8, 135000000, 168750000,  50},
    {2560, 1920,  30.7, 135000000, 168750000,  50},
    {3680, 1536,  26.7, 135000000, 168750000,  50},
    {1920, 1088, 120.5, 240000000, 300000000,  51},
    {4096, 2048,  30.0, 240000000, 300000000,  51},
    {4096, 2304,  26.7, 240000000, 300000000,  51},
};
// clang-format on

constexpr int AACSampleRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                  22050, 16000, 12000, 11025, 8000,  7350,  0};

// Both ends count as valid. A rate of 0 fails the test, so a job without a bit rate takes the same
// path as one with an unusable rate.
bool IsWithinLimits(ULONG nBitrate)
{
    return nBitrate >= kMinBitrate && nBitrate <= kMaxBitrate;
}

// A missing interface and a failed query both give an empty result, and each caller supplies its
// own substitute.
std::optional<CSize> ReadSourceSize(const CComPtr<IDicasVideoFrameSize>& pFrameSize)
{
    int nWidth = 0;
    int nHeight = 0;
    if (!pFrameSize || FAILED(pFrameSize->GetSourceSize(&nWidth, &nHeight)))
        return std::nullopt;
    return CSize{nWidth, nHeight};
}

// The picture is fitted into the box, but not blown up beyond the source's longer side.
CSize ChooseFrameSize(CSize source, CSize aspect, CSize box)
{
    // An unusable aspect is replaced by the source's own shape. If the source is unknown too, the
    // check on the source below returns before anything is divided by zero.
    if (aspect.cx <= 0 || aspect.cy <= 0)
        aspect = source;
    const CSize fitted = CQTranscodeUtils::GetResizedSize(aspect, box, true);
    // With no source size there is nothing to limit the enlargement, so the box is returned as it
    // is.
    if (source.cx <= 0 || source.cy <= 0)
        return box;
    if (fitted.cx <= source.cx && fitted.cy <= source.cy)
        return fitted;
    if (source.cx / source.cy == aspect.cx / aspect.cy) // shapes whose integer quotients agree count as alike
        return source;

    // The longer side of the source is kept and the other follows from the aspect. A 720 x 576
    // source with aspect 64:27 has the quotients 1 and 2, so it gets here if the fitted size is
    // larger than the source: the width stays 720 and the height becomes 720 * 27 / 64 = 303.
    const bool bWide = source.cx > source.cy;
    // Widened before the multiplication, whose product could exceed 32 bits.
    const LONGLONG nWidth = bWide ? source.cx : LONGLONG{source.cy} * aspect.cx / aspect.cy;
    const LONGLONG nHeight = bWide ? LONGLONG{source.cx} * aspect.cy / aspect.cx : source.cy;
    // Keeping the longer side can still overshoot the fitted size, which then wins.
    if (nWidth > fitted.cx || nHeight > fitted.cy)
        return fitted;
    return {static_cast<int>(nWidth), static_cast<int>(nHeight)};
}

// Turns the size that the job asks for into the one that it gets. Returns whether the encoder took it.
bool SetFrameSize(const CKFrame& frame, const CComPtr<IDicasVideoFrameSize>& pFrameSize, CSize& size)
{
    frame.Check(pFrameSize->EnableResizing(TRUE));
    int nAspectX = 0;
    int nAspectY = 0;
    // Without an aspect no output size can be worked out. Resizing is switched off again, and the
    // caller's size stays as the job asked for it until SetAVCParams replaces it with the
    // source's.
    if (FAILED(pFrameSize->GetSourceAspect(&nAspectX, &nAspectY))) {
        pFrameSize->EnableResizing(FALSE);
        return false;
    }
    // An unreadable source size goes in as an empty one, which ChooseFrameSize treats as unknown.
    // The last argument is still the job's size and serves as the box.
    size = ChooseFrameSize(ReadSourceSize(pFrameSize).value_or(CSize{}), {nAspectX, nAspectY}, size);
    // Both sides are rounded down to multiples of 4: 303 becomes 300, and a side below 4 becomes
    // 0, which the next line keeps from the encoder.
    size = {size.cx - size.cx % 4, size.cy - size.cy % 4};
    const bool bSet = size.cx != 0 && size.cy != 0 && SUCCEEDED(pFrameSize->SetOutputSize(size.cx, size.cy));
    // The output size already has the picture's displayed shape, so its pixels are square.
    pFrameSize->SetPixelAspect(1, 1);
    return bSet;
}

// Returns the bit rate that the encoder works with.
ULONG SetAVCBitrate(const CComPtr<IDicasAVCEncoder>& pAVC, ULONG nBitrate)
{
    if (IsWithinLimits(nBitrate)) {
        pAVC->SetBitrate(nBitrate);
        return nBitrate;
    }
    // The job's rate was unusable and the encoder keeps its own, which is read back because the
    // level depends on it.
    unsigned nOwnBitrate = 0;
    return SUCCEEDED(pAVC->GetBitrate(&nOwnBitrate)) ? nOwnBitrate : kFallbackBitrate;
}

// Leaves in the parameters what the level was chosen for.
void SetAVCParams(const CComPtr<IDicasAVCEncoder>& pAVC, SQVideoParams& params, bool bSizeSet)
{
    pAVC->SetOption25(0);
    pAVC->SetOption23(1);
    pAVC->SetOption13(0);
    // Written back so that the level below and the later SetRates work with the same rate.
    params.nBitrate = SetAVCBitrate(pAVC, params.nBitrate);
    // A negative frame rate counts as not given. It still goes into the level search, where it is
    // below every row's limit and so rules out none.
    if (params.fFramerate >= 0)
        pAVC->SetFrameRate(params.fFramerate);
    // If the encoder did not take a size, the level has to suit the source's. The size asked for
    // is kept only if the source's cannot be read.
    if (!bSizeSet)
        params.size = ReadSourceSize(pAVC.TryAs<IDicasVideoFrameSize>()).value_or(params.size);

    const int nLevel = CQTranscodeUtils::GetDicasAVCProfileLevel(kProfileBaseline, params.size.cx, params.size.cy,
                                                                 params.fFramerate, params.nBitrate);
    // A video of 1280 x 720 at 25 frames and 2000000 bits per second gets level 31, and 0x420000 |
    // 31 is 0x42001F. When no row fits, the encoder's profile and level are left alone.
    if (nLevel > 0)
        pAVC->SetProfileLevel(kProfileBaseline | nLevel);
}

void SetRates(const CComPtr<IBaseFilter>& pEncoder, const SQVideoParams& params)
{
    if (const auto pRateControl = pEncoder.TryAs<IDicasVideoRateControl>()) {
        // After SetAVCParams this is the rate the encoder reported or was given, no longer
        // necessarily the job's.
        if (IsWithinLimits(params.nBitrate))
            pRateControl->SetBitrate(params.nBitrate);
        pRateControl->SetBufferDelay(kBufferDelay);
    }
    if (const auto pFrameRate = pEncoder.TryAs<IDicasVideoFrameRate>(); pFrameRate && params.fFramerate >= 0)
        pFrameRate->SetFrameRate(params.fFramerate);
}

void SetParameter(const CComPtr<IDicasParameters>& pParameters, const char* pszName, int nValue)
{
    // The pointer leads to this call's own copy of the value and is valid only until the call
    // returns.
    pParameters->SetParameter(pszName, &nValue);
}

} // namespace

void CQTranscodeUtils::SetDicasVideoEncodeParams(const CComPtr<IBaseFilter>& pEncoder,
                                                 const CComPtr<IQTranscodeItemInt>& pItem)
{
    kSource.Traced(L"SetDicasVideoEncodeParams", [&](const CKFrame& frame) {
        frame.Require(pEncoder && pItem);
        SQVideoParams params = ReadVideoParams(pItem);

        const auto pFrameSize = pEncoder.TryAs<IDicasVideoFrameSize>();
        // SetFrameSize changes params.size, so this has to come before the level is chosen.
        const bool bSizeSet = pFrameSize && params.HasSize() && SetFrameSize(frame, pFrameSize, params.size);
        if (const auto pAVC = pEncoder.TryAs<IDicasAVCEncoder>())
            SetAVCParams(pAVC, params, bSizeSet);
        SetRates(pEncoder, params);
        if (const auto pParameters = pEncoder.TryAs<IDicasParameters>()) {
            SetParameter(pParameters, "M4V_VersionID", 1);
            SetParameter(pParameters, "M4V_VOLControlParam", 0);
        }
    });
}

// The rows run from the lowest level up, so the first that fits gives the lowest sufficient level.
// For 1920 x 1080 at 25 frames and 24000000 bits per second that is 41 in Baseline, but 40 in
// High, whose limit in that row is 25000000. An unlisted profile or a video beyond every row gives
// 0.
int CQTranscodeUtils::GetDicasAVCProfileLevel(int nProfile, ULONG nWidth, ULONG nHeight, double fFramerate,
                                              ULONG nBitrate)
{
    constexpr auto kName = L"GetDicasAVCProfileLevel";
    kSource.Frame(kName).TraceEntry();
    // Its error records name this function without its class.
    return CKFrame(kSource.pszFile, L"", kName).Guard([&] {
        if (nProfile != kProfileBaseline && nProfile != kProfileMain && nProfile != kProfileHigh)
            return 0;
        const auto* pRow = std::ranges::find_if(AVCLevelLimits, [&](const SAVCLevelLimit& limit) {
            return nWidth <= limit.nWidth && nHeight <= limit.nHeight && fFramerate <= limit.fFramerate
                   && nBitrate <= (nProfile == kProfileHigh ? limit.nHighProfileBitrate : limit.nBitrate);
        });
        return pRow != std::end(AVCLevelLimits) ? pRow->nLevel : 0;
    });
}

void CQTranscodeUtils::SetDicasAudioEncodeParams(const CComPtr<IBaseFilter>& pEncoder,
                                                 const CComPtr<IQTranscodeItemInt>& pItem, ULONG nBitrateOverride)
{
    kSource.Traced(L"SetDicasAudioEncodeParams", [&](const CKFrame& frame) {
        frame.Require(pEncoder && pItem);
        const auto pAudio = pEncoder.TryAs<IDicasAudioEncoder>();
        if (!pAudio)
            return;
        // A rate of 0 means that none is known, and the encoder keeps its own.
        if (const ULONG nBitrate = ReadAudioBitrate(pItem, nBitrateOverride); nBitrate > 0)
            pAudio->SetBitrate(nBitrate);
        if (const auto pAAC = pEncoder.TryAs<IDicasAACEncoder>())
            pAAC->SetOption18(1);
    });
}

// Gives the nearest standard rate below the encoder's, or 0 if there is nothing to change: 50000
// gives 48000, while 48000 gives 0. A filter that is no AAC encoder or reports no rate gives 0 as
// well.
int CQTranscodeUtils::GetAACSampleRate(const CComPtr<IBaseFilter>& pEncoder)
{
    return kSource.Traced(L"GetAACSampleRate", [&] {
        const auto pAAC = pEncoder.TryAs<IDicasAACEncoder>();
        int nRate = 0;
        if (!pAAC || FAILED(pAAC->GetSampleRate(&nRate)) || nRate <= 0)
            return 0;
        // The table must stay in descending order and end in 0. That last entry is below any
        // positive rate, so the search always finds something to dereference.
        const int nStandard = *std::ranges::find_if(AACSampleRates, [&](int nEntry) { return nEntry <= nRate; });
        return nStandard == nRate ? 0 : nStandard;
    });
}
