// CKFileUtilities: text files.
#include "foundation/KBufMalloc.h"
#include "foundation/KFileUtilitiesSource.h"
#include "foundation/KString.h"
#include "platform/Handle.h"

#include <cstring>
#include <string_view>

namespace {

constexpr const CKSource& kSource = kFileUtilitiesSource;

struct SByteOrderMark {
    EKEncoding nEncoding;
    std::string_view strBytes;
};

constexpr SByteOrderMark kMarks[] = {
    {EKEncoding_UTF16LE, "\xFF\xFE"},
    {EKEncoding_UTF16BE, "\xFE\xFF"},
    {EKEncoding_UTF8, "\xEF\xBB\xBF"},
};
constexpr DWORD kLongestMark = 3;

void AppendBytes(CKBuf& buffer, const void* pData, uint64_t nBytes)
{
    if (nBytes == 0)
        return;
    const uint64_t nOldSize = buffer.GetSize();
    buffer.Realloc(nOldSize + nBytes);
    const CKLockHolder holder(&buffer);
    std::memcpy(buffer.GetBuf() + nOldSize, pData, static_cast<size_t>(nBytes));
}

void AppendUTF16(CKBuf& buffer, std::wstring strText, bool bBigEndian)
{
    if (bBigEndian) {
        for (wchar_t& ch : strText)
            ch = static_cast<wchar_t>(ch << 8 | ch >> 8);
    }
    AppendBytes(buffer, strText.data(), strText.size() * sizeof(wchar_t));
}

void AppendMultiByte(CKBuf& buffer, const std::wstring& strText, UINT nCodePage)
{
    CKBufMalloc converted;
    CKStringHelper::StringToMultiByte(strText, converted, nCodePage);
    AppendBytes(buffer, converted.GetBuf(), converted.GetSize());
}

// Reads at the file pointer, which must be at the start.
EKEncoding DetectEncoding(const CKFrame& frame, HANDLE hFile)
{
    char start[kLongestMark];
    DWORD nRead = 0;
    frame.CheckWin32(ReadFile(hFile, start, sizeof start, &nRead, nullptr));
    for (const SByteOrderMark& mark : kMarks) {
        if (std::string_view(start, nRead).starts_with(mark.strBytes))
            return mark.nEncoding;
    }
    return EKEncoding_ANSI;
}

void WriteText(const CKFrame& frame, HANDLE hFile, const std::wstring& strText, EKEncoding nEncoding)
{
    LARGE_INTEGER size;
    frame.CheckWin32(GetFileSizeEx(hFile, &size));
    if (nEncoding == EKEncoding_Detect && size.QuadPart >= kLongestMark)
        nEncoding = DetectEncoding(frame, hFile);
    frame.CheckWin32(SetFilePointerEx(hFile, {}, nullptr, FILE_END));

    CKBufMalloc content;
    CKFileUtilities::StringToFileContent(strText, content, nEncoding, size.QuadPart == 0);
    const auto nBytes = static_cast<DWORD>(content.GetSize());
    DWORD nWritten = 0;
    frame.CheckWin32(WriteFile(hFile, content.GetBuf(), nBytes, &nWritten, nullptr));
    if (nWritten != content.GetSize())
        throw frame.Win32Error(ERROR_DISK_FULL);
}

} // namespace

void CKFileUtilities::StringToFileContent(const std::wstring& strText, CKBuf& buffer, EKEncoding nEncoding,
                                          bool bWithMark)
{
    kSource.Guard(L"StringToFileContent", [&](const CKFrame& frame) {
        for (const SByteOrderMark& mark : kMarks) {
            if (bWithMark && mark.nEncoding == nEncoding)
                AppendBytes(buffer, mark.strBytes.data(), mark.strBytes.size());
        }
        if (nEncoding == EKEncoding_UTF16LE || nEncoding == EKEncoding_UTF16BE)
            AppendUTF16(buffer, strText, nEncoding == EKEncoding_UTF16BE);
        else if (nEncoding == EKEncoding_ANSI || nEncoding == EKEncoding_UTF8)
            AppendMultiByte(buffer, strText, nEncoding == EKEncoding_UTF8 ? CP_UTF8 : CP_THREAD_ACP);
        else
            throw frame.InvalidParameter();
    });
}

void CKFileUtilities::WriteTextFile(const std::wstring& strPath, const std::wstring& strText, bool bAppend,
                                    EKEncoding nEncoding)
{
    const auto write = [&](const CKFrame& frame) {
        BuildDirectory(GetPathFromFilename(strPath));
        const std::wstring strSystemPath = GetUnicodePath(strPath);
        const CHandle hFile = AdoptHandle(
            CreateFileW(strSystemPath.c_str(), GENERIC_WRITE | (bAppend ? GENERIC_READ : 0), FILE_SHARE_READ, nullptr,
                        bAppend ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        frame.CheckWin32(hFile != nullptr);
        WriteText(frame, hFile.get(), strText, nEncoding);
    };
    kSource.Frame(L"WriteTextFile").Annotated(write, [&](CKException& exception) {
        exception.AddParameter(L"Filename", strPath);
        exception.AddParameter(L"Content", strText);
    });
}
