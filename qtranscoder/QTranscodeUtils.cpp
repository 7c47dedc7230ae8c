// File types, presets and size fitting.
#include "qtranscoder/QTranscodeUtils.h"

#include "foundation/KFileUtilities.h"
#include "platform/WideString.h"

#include <algorithm>

namespace {

struct SOutputFormatPreset {
    EQTranscodeOutFormat eFormat;
    ULONG nWidth;
    ULONG nHeight;
    double fFramerate;
    ULONG nBitrate;
};

constexpr SOutputFormatPreset OutputFormatPresets[] = {
    {EQTranscodeOutFormat_MPEG4_QCIF_15_192, 176, 144, 15.0, 192000},
    {EQTranscodeOutFormat_MPEG4_QVGA_15_384, 320, 240, 15.0, 384000},
    {EQTranscodeOutFormat_MPEG4_QVGA_15_384_AVC, 320, 240, 15.0, 384000},
    {EQTranscodeOutFormat_MPEG4_QVGA_30_768_AVC, 320, 240, 30.0, 768000},
    {EQTranscodeOutFormat_MPEG4_VGA_15_960_AVC, 640, 480, 15.0, 960000},
    {EQTranscodeOutFormat_AAC_64, 0, 0, 0.0, 64000},
    {EQTranscodeOutFormat_AAC_128, 0, 0, 0.0, 128000},
    {EQTranscodeOutFormat_AAC_192, 0, 0, 0.0, 192000},
};

constexpr KnownFileType kUnknownFileType{L"", EQTranscodeInputFormat_Unknown, L"application/octet-stream"};

const KnownFileType& FindFileType(const wchar_t* KnownFileType::*column, const std::wstring& strKey)
{
    for (const KnownFileType& type : KnownFileTypes) {
        if (EqualsNoCase(type.*column, strKey))
            return type;
    }
    return kUnknownFileType;
}

double Ratio(int nDividend, int nDivisor)
{
    return static_cast<double>(nDividend) / nDivisor;
}

} // namespace

EQTranscodeInputFormat CQTranscodeUtils::GetInputFormatFromExtension(const std::wstring& strExtension)
{
    return kSource.Guard(L"GetInputFormatFromExtension",
                         [&] { return FindFileType(&KnownFileType::pszExtension, strExtension).eFormat; });
}

std::wstring CQTranscodeUtils::GetMIMETypeFromExtension(const std::wstring& strExtension)
{
    return kSource.Guard(L"GetMIMETypeFromExtension", [&]() -> std::wstring {
        return FindFileType(&KnownFileType::pszExtension, strExtension).pszMIMEType;
    });
}

std::wstring CQTranscodeUtils::GetExtensionFromMIMEType(const std::wstring& strMIMEType)
{
    return kSource.Guard(L"GetExtensionFromMIMEType", [&]() -> std::wstring {
        return FindFileType(&KnownFileType::pszMIMEType, strMIMEType).pszExtension;
    });
}

EQTranscodeInputFormat CQTranscodeUtils::GetInputFormat(const CComPtr<IQTranscodeItemInt>& pItem)
{
    return kSource.Traced(L"GetInputFormat", [&] {
        if (!pItem)
            return EQTranscodeInputFormat_Unknown;
        const std::wstring strPath = ToString(pItem.Read(&IQTranscodeItemInt::get_InFile));
        return GetInputFormatFromExtension(CKFileUtilities::GetFileExtension(strPath));
    });
}

bool CQTranscodeUtils::GetFormatParams(EQTranscodeOutFormat eFormat, ULONG& nWidth, ULONG& nHeight, double& fFramerate,
                                       ULONG& nBitrate)
{
    return kSource.Traced(L"GetFormatParams", [&] {
        const auto* pPreset = std::ranges::find(OutputFormatPresets, eFormat, &SOutputFormatPreset::eFormat);
        if (pPreset == std::end(OutputFormatPresets))
            return false;
        nWidth = pPreset->nWidth;
        nHeight = pPreset->nHeight;
        fFramerate = pPreset->fFramerate;
        nBitrate = pPreset->nBitrate;
        return true;
    });
}

CSize CQTranscodeUtils::GetResizedSize(CSize source, CSize box, bool bUpscale)
{
    return kSource.Traced(L"GetResizedSize", [&]() -> CSize {
        if (box.cx == 0 || box.cy == 0 || source.cx == 0 || source.cy == 0)
            return {};
        if (!bUpscale && source.cx <= box.cx && source.cy <= box.cy)
            return source;

        const double fBoxAspect = Ratio(box.cx, box.cy);
        const double fSourceAspect = Ratio(source.cx, source.cy);
        if (fBoxAspect < fSourceAspect)
            return {box.cx, static_cast<int>(Ratio(box.cx, source.cx) * source.cy)};
        if (fBoxAspect > fSourceAspect)
            return {static_cast<int>(Ratio(box.cy, source.cy) * source.cx), box.cy};
        return box;
    });
}
