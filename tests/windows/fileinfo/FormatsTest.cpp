#include "qtranscoder/QTranscodeUtils.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

TEST(Formats, ExtensionGivesFormatAndMIMEType)
{
    const std::tuple<const wchar_t*, int, const wchar_t*> cases[] = {
        {L".mp3", 1, L"audio/mpeg"},
        {L".aif", 2, L"audio/wav"},
        {L".M4A", 4, L"audio/mp4"},
        {L".asf", 11, L"video/x-ms-asf"},
        {L".3g2", 14, L"video/3gpp2"},
        {L".ogv", 17, L"video/ogg"},
        {L".png", 25, L"image/png"},
        {L".gif", 26, L"image/gif"},
        {L".tiff", 27, L"image/tiff"},
        {L"mp4", 0, L"application/octet-stream"},
        {L".mp4 ", 0, L"application/octet-stream"},
        {L"", 0, L"application/octet-stream"},
    };
    for (const auto& [pszExtension, nFormat, pszMIMEType] : cases) {
        EXPECT_EQ(CQTranscodeUtils::GetInputFormatFromExtension(pszExtension), nFormat) << pszExtension;
        EXPECT_EQ(CQTranscodeUtils::GetMIMETypeFromExtension(pszExtension), pszMIMEType);
    }
    EXPECT_EQ(CQTranscodeUtils::GetInputFormat(nullptr), EQTranscodeInputFormat_Unknown);
}

TEST(Formats, MIMETypeGivesItsFirstExtension)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"video/mpeg", L".mpg"}, {L"audio/x-pn-realaudio", L".rm"}, {L"image/jpeg", L".jpg"},
        {L"AUDIO/M4A", L".m4a"},  {L"video/x-ogg", L".ogv"},         {L"application/octet-stream", L""},
    };
    for (const auto& [pszMIMEType, pszExtension] : cases)
        EXPECT_EQ(CQTranscodeUtils::GetExtensionFromMIMEType(pszMIMEType), pszExtension);
}

TEST(Formats, OnlyAFixedFormatOverwritesTheParameters)
{
    using CAnswer = std::tuple<bool, ULONG, ULONG, double, ULONG>;
    const auto ask = [](EQTranscodeOutFormat eFormat) {
        CAnswer answer{false, 1, 2, 3.0, 4};
        auto& [bFound, nWidth, nHeight, fFramerate, nBitrate] = answer;
        bFound = CQTranscodeUtils::GetFormatParams(eFormat, nWidth, nHeight, fFramerate, nBitrate);
        return answer;
    };
    EXPECT_EQ(ask(EQTranscodeOutFormat_MPEG4_QCIF_15_192), CAnswer(true, 176, 144, 15.0, 192000));
    EXPECT_EQ(ask(EQTranscodeOutFormat_AAC_192), CAnswer(true, 0, 0, 0.0, 192000));
    EXPECT_EQ(ask(EQTranscodeOutFormat_MPEG4), CAnswer(false, 1, 2, 3.0, 4));
    EXPECT_EQ(ask(EQTranscodeOutFormat_AAC), CAnswer(false, 1, 2, 3.0, 4));
}

TEST(Formats, SizeIsFittedIntoTheBox)
{
    const struct {
        CSize source, box;
        bool bUpscale;
        CSize fitted;
    } cases[] = {
        {{640, 480}, {320, 240}, false, {320, 240}}, {{320, 240}, {640, 480}, false, {320, 240}},
        {{320, 240}, {640, 480}, true, {640, 480}},  {{640, 360}, {320, 240}, false, {320, 180}},
        {{480, 640}, {320, 240}, false, {180, 240}}, {{176, 144}, {320, 240}, true, {293, 240}},
        {{300, 200}, {100, 100}, false, {100, 66}},  {{100, 300}, {320, 240}, false, {80, 240}},
        {{0, 240}, {320, 240}, false, {0, 0}},       {{320, 240}, {320, 0}, true, {0, 0}},
    };
    for (const auto& [source, box, bUpscale, fitted] : cases) {
        const CSize size = CQTranscodeUtils::GetResizedSize(source, box, bUpscale);
        EXPECT_EQ(std::pair(size.cx, size.cy), std::pair(fitted.cx, fitted.cy)) << source.cx << "x" << source.cy;
    }
}

} // namespace
