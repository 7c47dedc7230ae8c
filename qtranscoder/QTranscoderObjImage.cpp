// Image jobs: decoded, fitted and encoded without a filter graph.
#include "qtranscoder/QTranscoderObj.h"

#include "foundation/KFileUtilities.h"
#include "foundation/KImageProcessor.h"
#include "platform/WideString.h"
#include "qtranscoder/QJobParams.h"
#include "qtranscoder/QTranscodeUtils.h"

#include <algorithm>

namespace {

struct SEncoder {
    ULONG nOutFormat;
    GUID format;
};

constexpr SEncoder kEncoders[] = {
    {EQTranscodeOutFormat_JPG, kImageFormatJPEG},
    {EQTranscodeOutFormat_BMP, kImageFormatBMP},
    {EQTranscodeOutFormat_PNG, kImageFormatPNG},
    {EQTranscodeOutFormat_GIF, kImageFormatGIF},
};

// A box of 0 by 0 asks for no resizing. If both sides are given, neither result may fall below 1,
// so a fit of 100 by 0 becomes 100 by 1. With just one side given, the fitted size is returned
// unchanged.
CSize GetTargetSize(CSize source, CSize box)
{
    if (box == CSize{})
        return source;
    const CSize fitted = CQTranscodeUtils::GetResizedSize(source, box, false);
    if (box.cx == 0 || box.cy == 0)
        return fitted;
    // The short side of a very thin image rounds down to nothing.
    return {std::max(fitted.cx, 1), std::max(fitted.cy, 1)};
}

} // namespace

LONG CQTranscoder::HandleImage(const CItemPtr& pItem)
{
    // Runs to its end within Execute, without a poll loop, which is why Pause and Abort refuse
    // image jobs.
    return kSource.Traced(L"HandleImage", [&](const CKFrame& frame) -> LONG {
        CKImage source;
        source.Load(ToString(pItem.Read(&IQTranscodeItemInt::get_InFile)));
        const CSize size = GetTargetSize(source.GetSize(), ReadImageBox(pItem));
        const ULONG nOutFormat = pItem.Read(&IQTranscodeItemInt::get_Format);

        CKImage result;
        // An 8-bit picture saved as PNG takes the second branch; the same picture saved as BMP
        // takes the first.
        if (nOutFormat == EQTranscodeOutFormat_BMP || source.GetBPP() >= 24)
            CKImageProcessor::ResizeImageWithQuality(result, source, size);
        else
            CKImageProcessor::ResizeImage(result, source, size, 24);
        // The source is not needed any more, so its memory is given back before the encoding
        // starts.
        source.Destroy();

        const SEncoder* pEncoder = std::ranges::find(kEncoders, nOutFormat, &SEncoder::nOutFormat);
        // The search returns the end of the table for an unlisted format, so this test must
        // precede any use of pEncoder.
        if (pEncoder == std::end(kEncoders))
            return EQTranscodeResult_NotSupported;
        const std::wstring strWorkTarget = ToString(pItem.Read(&IQTranscodeItemInt::GetWorkTarget));
        frame.Check(result.Save(CKFileUtilities::GetUnicodePath(strWorkTarget), pEncoder->format));
        return EQTranscodeResult_Completed;
    });
}
