/*
 * Translates the property names that CEmuzedEncoder::Write receives into codec settings; Write has
 * already limited the number to 0 through UINT_MAX.
 */
#include "standins/codecs/EmuzedFilters.h"

bool CEmuzedVideoEncoder::SetProperty(std::wstring_view strName, double fValue)
{
    // Drops any fraction, so the frame rate is taken from fValue instead: 29.97 would become 29
    // here.
    const auto nValue = static_cast<int64_t>(fValue);
    if (strName == L"BitRate")
        m_Codec.SetBitrate(nValue);
    else if (strName == L"ScalingWidth")
        m_Codec.SetWidth(nValue);
    else if (strName == L"ScalingHeight")
        m_Codec.SetHeight(nValue);
    else if (strName == L"FrameRate")
        m_Codec.SetFramerate(fValue);
    else if (strName == L"SetEncoderLevel") // a level of MPEG-4; H.264 has none of these numbers and finds its own
        m_Codec.Settings().nLevel = static_cast<int>(nValue);
    else
        return false;
    return true;
}

bool CEmuzedAudioEncoder::SetProperty(std::wstring_view strName, double fValue)
{
    if (strName != L"BitRate")
        return false;
    m_Codec.SetBitrate(static_cast<int64_t>(fValue));
    return true;
}
