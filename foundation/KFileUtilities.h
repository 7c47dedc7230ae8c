// Paths and files. Slash and backslash both separate; the system is given paths in their long-path form.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class CKBuf;

enum EKEncoding : int {
    EKEncoding_Detect = 0, // that of the file appended to, going by its byte-order mark
    EKEncoding_ANSI = 1,
    EKEncoding_UTF16LE = 2,
    EKEncoding_UTF16BE = 3,
    EKEncoding_UTF8 = 4,
};

class CKFileUtilities {
public:
    // Paths as text.
    static int FindLastPathSeparator(const std::wstring& strPath);
    static std::wstring GetFilenameFromPath(const std::wstring& strPath);
    // The directory, with its trailing separator.
    static std::wstring GetPathFromFilename(const std::wstring& strPath);
    static void EnsurePathSeparatorAtEnd(std::wstring& strPath, const std::wstring& strSeparator = L"\\");
    static std::wstring ConcatPathname(const std::wstring& strFirst, const std::wstring& strSecond);
    static std::wstring SetPathSeparator(const std::wstring& strPath, wchar_t chSeparator);
    static bool IsRelativePath(const std::wstring& strPath);
    static std::wstring GetFilenameWithoutExtension(const std::wstring& strPath);
    // The extension with its dot; a dot that begins the name does not count.
    static std::wstring GetFileExtension(const std::wstring& strPath);
    // The form with the prefix that lifts the limit on a path's length, and back.
    static std::wstring GetUnicodePath(const std::wstring& strPath);
    static void RemoveUnicodePath(std::wstring& strPath);
    static std::wstring ExpandPath(const std::wstring& strText);

    // Questions to the file system.
    static std::wstring GetShortFilePath(const std::wstring& strPath, bool& bConverted);
    static std::wstring GetShortFilePath(const std::wstring& strPath);
    static std::wstring GetLongFilePath(const std::wstring& strPath);
    // Ends with a backslash.
    static std::wstring GetTempDirectory();
    static bool FileExists(const std::wstring& strPath);
    static void CheckFileExists(const std::wstring& strPath);
    static bool IsDirectory(const std::wstring& strPath);
    // 0 for a file that cannot be opened.
    static uint64_t GetFileSize(const std::wstring& strPath);
    // Changes the name, keeping it within the length, until no file has it: "name[1].ext", "name[2].ext" and so on.
    // If `claim` is given, it is offered each path before the file is looked for, and may refuse it.
    static void MakeFilenameUnique(std::wstring& strPath, int nMaxLength,
                                   const std::function<bool(const std::wstring&)>& claim = {});

    // Changes to the file system.
    static void BuildDirectory(const std::wstring& strPath);
    static void SetFileReadonly(const std::wstring& strPath, bool bReadOnly);
    static void DeleteFileW(const std::wstring& strPath, bool bForce);
    // After a failure the destination is as it was.
    static void MoveFileW(const std::wstring& strSource, const std::wstring& strDestination, bool bFailIfExists);

    // Text files.
    static void StringToFileContent(const std::wstring& strText, CKBuf& buffer, EKEncoding nEncoding, bool bWithMark);
    static void WriteTextFile(const std::wstring& strPath, const std::wstring& strText, bool bAppend,
                              EKEncoding nEncoding);
};
