// Describing a file: the order of the routes, and the two that need no DirectShow.
#include "qtranscoder/QTranscodeUtils.h"

#include "foundation/KFileUtilities.h"
#include "foundation/KImage.h"
#include "qtranscoder/QFileDescription.h"
#include "qtranscoder/QTranscodeConstants.h"

#include <algorithm>
#include <climits>

namespace {

// Describes a file as an item, trying the richest source of information first. Images go to the
// image decoder and other files to the Media Detector; a route that returns null leaves the file
// to the graph, and if that gives nothing too, the generic description remains. The generic
// description rests on the extension and the file size alone, and the image route starts from it
// and adds to it.
struct SItemClass {
    const wchar_t* pszMIMEPrefix;
    const wchar_t* pszClass;
};

constexpr wchar_t kImagePrefix[] = L"image/";
constexpr SItemClass kItemClasses[] = {{L"audio/", kClassAudio}, {L"video/", kClassVideo}, {kImagePrefix, kClassImage}};

// The comparison is exact. An image of another type makes the decoder route return null instead of
// failing, and so still gets its try with a graph.
constexpr std::wstring_view kDecodedImageTypes[] = {L"image/jpeg", L"image/gif", L"image/bmp", L"image/png"};

std::wstring MIMETypeOf(const std::wstring& strPath)
{
    return CQTranscodeUtils::GetMIMETypeFromExtension(CKFileUtilities::GetFileExtension(strPath));
}

// Hosts expect VT_I4, so only a size that needs more gets VT_I8.
_variant_t SizeValue(uint64_t nBytes)
{
    // The largest long is 2147483647, so a file of 3000000000 bytes is reported as VT_I8.
    return nBytes <= LONG_MAX ? _variant_t(static_cast<long>(nBytes)) : _variant_t(static_cast<LONGLONG>(nBytes));
}

} // namespace

CComPtr<IQItem> CQTranscodeUtils::GetFileInfo(const std::wstring& strPath)
{
    return kSource.Traced(L"GetFileInfo", [&](const CKFrame& frame) {
        // Stands outside the Try below, so a missing file is reported to the caller and not
        // described generically.
        CKFileUtilities::CheckFileExists(strPath);
        const bool bImage = MIMETypeOf(strPath).starts_with(kImagePrefix);

        CComPtr<IQItem> pItem;
        // The inner Try confines a failure of the detector, after which the graph still has its
        // turn. The outer one confines the rest, so that the generic description can follow.
        frame.Try([&] {
            // An image that cannot be decoded is not worth a graph, so that failure ends the whole step.
            if (bImage)
                pItem = GetFileInfoUsingCKImage(strPath);
            else
                frame.Try([&] { pItem = GetFileInfoUsingMediaDetector(strPath); });
            if (!pItem)
                pItem = GetFileInfoUsingGraph(strPath);
        });
        return pItem ? pItem : GetFileInfoGeneric(strPath);
    });
}

CComPtr<IQItem> CQTranscodeUtils::GetFileInfoGeneric(const std::wstring& strPath)
{
    return kSource.Traced(L"GetFileInfoGeneric", [&] {
        CKFileUtilities::CheckFileExists(strPath);
        const std::wstring strMIMEType = MIMETypeOf(strPath);

        const auto item = CQMediaItem::Create();
        item.SetValue(kPropertyURI, METADATA_NS, strPath.c_str());
        item.SetValue(kPropertyItemType, METADATA_NS, strMIMEType.c_str());
        // A type that matches no prefix leaves the item with the class it was created with.
        for (const auto& [pszMIMEPrefix, pszClass] : kItemClasses) {
            if (strMIMEType.starts_with(pszMIMEPrefix))
                item.SetClass(pszClass);
        }
        item.SetValue(kPropertySize, METADATA_NS, SizeValue(CKFileUtilities::GetFileSize(strPath)));
        return item.Get();
    });
}

CComPtr<IQItem> CQTranscodeUtils::GetFileInfoUsingCKImage(const std::wstring& strPath)
{
    return kSource.Traced(L"GetFileInfoUsingCKImage", [&]() -> CComPtr<IQItem> {
        const CQMediaItem item(GetFileInfoGeneric(strPath));
        if (std::ranges::count(kDecodedImageTypes, item.GetText(kPropertyItemType, METADATA_NS)) == 0)
            return nullptr;

        CKImage image;
        image.Load(strPath);
        const long nWidth = image.GetWidth();
        const long nHeight = image.GetHeight();
        // A size that is not positive is left out, and the item is returned without it.
        if (nWidth > 0 && nHeight > 0) {
            item.SetValue(kPropertyWidth, METADATA_NS, nWidth);
            item.SetValue(kPropertyHeight, METADATA_NS, nHeight);
        }
        return item.Get();
    });
}
