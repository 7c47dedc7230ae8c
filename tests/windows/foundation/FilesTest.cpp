#include "tests/windows/support/Files.h"
#include "foundation/KFile.h"
#include "foundation/KFileUtilities.h"
#include "platform/Handle.h"
#include "tests/windows/support/ErrorRecord.h"
#include "tests/windows/support/ImportHook.h"

#include <gmock/gmock.h>

using namespace std::string_literals;
using testing::ElementsAre;
using Util = CKFileUtilities;

namespace {

constexpr HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
constexpr HRESULT kAlreadyExists = HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);

TEST(Paths, SplitAtEitherSeparator)
{
    const struct {
        const wchar_t *pszPath, *pszDirectory, *pszName, *pszBase, *pszExtension;
    } cases[] = {
        {L"", L"", L"", L"", L""},
        {L"name.", L"", L"name.", L"name", L"."},
        {LR"(C:\dir\)", LR"(C:\dir\)", L"", L"", L""},
        {LR"(C:/dir\sub/a.b.txt)", LR"(C:/dir\sub/)", L"a.b.txt", L"a.b", L".txt"},
        {LR"(a.b\c)", LR"(a.b\)", L"c", L"c", L""},
        {LR"(dir\.profile)", LR"(dir\)", L".profile", L"", L""},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(Util::GetPathFromFilename(row.pszPath), row.pszDirectory);
        EXPECT_EQ(Util::GetFilenameFromPath(row.pszPath), row.pszName);
        EXPECT_EQ(Util::GetFilenameWithoutExtension(row.pszPath), row.pszBase);
        EXPECT_EQ(Util::GetFileExtension(row.pszPath), row.pszExtension);
    }
}

TEST(Paths, JoinWithOneSeparator)
{
    const std::array<const wchar_t*, 3> cases[] = {
        {L"C:/a", L"b", LR"(C:/a\b)"}, {L"C:/a/", L"b", L"C:/a/b"}, {LR"(a\)", L"/b", LR"(a\b)"},
        {L"a", LR"(\\b)", LR"(a\\b)"}, {L"a", L"", L"a"},           {L"", L"", L""},
    };
    for (const auto& [pszFirst, pszSecond, pszJoined] : cases)
        EXPECT_EQ(Util::ConcatPathname(pszFirst, pszSecond), pszJoined);

    const SErrorRecord record = RecordRaisedBy([] { Util::ConcatPathname(L"", L"b"); });
    EXPECT_THAT(record.Codes(), ElementsAre(1010, 1005));
    EXPECT_EQ(record.Parameter(L"CKFileUtilities::ConcatPathname()str2"), L"b");
}

TEST(Paths, OnlyAbsoluteOnesGetTheLongPathPrefix)
{
    const std::array<const wchar_t*, 2> cases[] = {
        {L"", L""},
        {L"a/b", LR"(a\b)"},
        {L"/x", LR"(\x)"},
        {L"C:/a", LR"(\\?\C:\a)"},
        {LR"(\\srv\share)", LR"(\\?\UNC\srv\share)"},
    };
    for (const auto& [pszPath, pszLong] : cases) {
        EXPECT_EQ(Util::GetUnicodePath(pszPath), pszLong);
        EXPECT_EQ(Util::GetUnicodePath(pszLong), pszLong);
        std::wstring strBack = pszLong;
        Util::RemoveUnicodePath(strBack);
        EXPECT_EQ(strBack, Util::SetPathSeparator(pszPath, L'\\'));
    }

    // The system does not read a path with the prefix as it reads one without, so it is given the plain reading.
    const std::array<const wchar_t*, 2> untidy[] = {
        {LR"(C:\out\\new/./file.jpg)", LR"(\\?\C:\out\new\file.jpg)"},
        {LR"(C:\a\..\..\b\)", LR"(\\?\C:\b\)"},
        {LR"(\\srv\share\..\x\.)", LR"(\\?\UNC\srv\share\x)"},
        {LR"(C:\.)", LR"(\\?\C:\)"},
        {LR"(C:\a\..)", LR"(\\?\C:\)"},
        {LR"(C:/..)", LR"(\\?\C:\)"},
        {LR"(C:\)", LR"(\\?\C:\)"},
        {L"C:", LR"(\\?\C:\)"},
    };
    for (const auto& [pszPath, pszLong] : untidy)
        EXPECT_EQ(Util::GetUnicodePath(pszPath), pszLong);

    // Only a prefix at the start counts, and then it goes wherever it stands.
    const std::array<const wchar_t*, 2> prefixed[] = {
        {LR"(\\?\C:\a\\?\b)", LR"(C:\ab)"},
        {LR"(\\?\UNC\s\a\\?\UNC\b)", LR"(\\s\a\\b)"},
        {LR"(C:\a\\?\b)", LR"(C:\a\\?\b)"},
    };
    for (const auto& [pszPath, pszPlain] : prefixed) {
        std::wstring strPlain = pszPath;
        Util::RemoveUnicodePath(strPlain);
        EXPECT_EQ(strPlain, pszPlain);
    }
}

TEST(Paths, OfAMissingFileHaveNoShortOrLongForm)
{
    bool bConverted = true;
    EXPECT_EQ(Util::GetShortFilePath(L"C:/no such/file", bConverted), L"C:/no such/file");
    EXPECT_FALSE(bConverted);

    const SErrorRecord record = RecordRaisedBy([] { Util::GetLongFilePath(L"./no such file"); });
    EXPECT_EQ(record.First().nCode, kNotFound);
    EXPECT_EQ(record.Parameter(L"File"), L"./no such file");
    EXPECT_EQ(record.Parameter(L"FileSentToWin32"), L".\\no such file");
}

class Files : public testing::Test {
protected:
    std::wstring UniqueIn(const std::wstring& strName, int nMaxLength)
    {
        std::wstring strPath = m_Dir / strName;
        Util::MakeFilenameUnique(strPath, nMaxLength);
        WriteFileBytes(strPath, "");
        return strPath.substr(m_Dir.GetPath().size() + 1);
    }

    CScratchDirectory m_Dir;
};

TEST_F(Files, AreFoundMeasuredAndDeleted)
{
    const std::wstring strFile = m_Dir.Write(L"f\u00E9", "12345");
    EXPECT_TRUE(Util::FileExists(Util::SetPathSeparator(strFile, L'/')));
    EXPECT_EQ(Util::GetFileSize(strFile), 5U);
    EXPECT_EQ(Util::GetFileSize(m_Dir.GetPath()), 0U);
    EXPECT_FALSE(Util::IsDirectory(strFile));
    EXPECT_TRUE(Util::IsDirectory(m_Dir / L""));
    EXPECT_TRUE(Util::IsDirectory(L"C:/"));
    EXPECT_TRUE(PathExists(Util::GetTempDirectory() + Util::GetFilenameFromPath(m_Dir.GetPath())));

    Util::SetFileReadonly(strFile, true);
    EXPECT_THAT(RecordRaisedBy([&] { Util::DeleteFileW(strFile, false); }).Codes(),
                ElementsAre(E_ACCESSDENIED, 2012, 1005));
    Util::DeleteFileW(strFile, true);

    const SErrorRecord record = RecordRaisedBy([&] { Util::CheckFileExists(strFile); });
    EXPECT_THAT(record.Codes(), ElementsAre(kNotFound, 1005));
    EXPECT_EQ(record.Parameter(L"File"), strFile);
    EXPECT_THAT(RecordRaisedBy([&] { Util::SetFileReadonly(strFile, true); }).Codes(), ElementsAre(ENOENT));
}

TEST_F(Files, DirectoriesAreBuiltFromAnyFormOfPath)
{
    Util::BuildDirectory(Util::SetPathSeparator(m_Dir / L"slash/b", L'/'));
    Util::BuildDirectory(Util::GetUnicodePath(m_Dir / L"long\\b"));
    Util::BuildDirectory(m_Dir / L"doubled\\\\b\\");

    wchar_t szPrevious[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, szPrevious);
    SetCurrentDirectoryW(m_Dir.GetPath().c_str());
    EXPECT_NO_THROW(Util::BuildDirectory(L"relative/b"));
    EXPECT_NO_THROW(Util::BuildDirectory((m_Dir / L"rooted\\b").substr(2)));
    SetCurrentDirectoryW(szPrevious);

    for (const std::wstring strName : {L"slash", L"long", L"doubled", L"relative", L"rooted"})
        EXPECT_TRUE(PathExists(m_Dir / strName + L"\\b")) << strName;
}

TEST_F(Files, AFileInTheWayOfADirectoryIsAnError)
{
    const std::wstring strFile = m_Dir.Write(L"file");
    EXPECT_THAT(RecordRaisedBy([&] { Util::BuildDirectory(strFile); }).Codes(), ElementsAre(2001, 1005));
    EXPECT_THAT(RecordRaisedBy([&] { Util::BuildDirectory(strFile + L"\\sub"); }).Codes(),
                ElementsAre(kAlreadyExists, 1005, 2001, 1005));
    EXPECT_EQ(RecordRaisedBy([&] { Util::BuildDirectory(strFile + L"\\"); }).Find(2001).parameters[L"Directory"],
              strFile + L"\\");
    EXPECT_EQ(RecordRaisedBy([] { Util::BuildDirectory(L""); }).First().nCode, 1010);
}

TEST_F(Files, UniqueNamesCountUpWithinTheLimit)
{
    for (const wchar_t* pszExpected : {L"clip.mp4", L"clip[1].mp4", L"clip[2].mp4"})
        EXPECT_EQ(UniqueIn(L"clip.mp4", 11), pszExpected);
    for (const wchar_t* pszExpected : {L"abcde~.mp4", L"ab~[1].mp4"})
        EXPECT_EQ(UniqueIn(L"abcdefghij.mp4", 10), pszExpected);
    for (const wchar_t* pszExpected : {L"~.extension", L"~[1].extension", L"~[2].extension"})
        EXPECT_EQ(UniqueIn(L"name.extension", 5), pszExpected);
}

TEST_F(Files, TextStartsWithItsMarkAndIsAppendedInTheSameEncoding)
{
    const std::pair<EKEncoding, std::string> cases[] = {
        {EKEncoding_ANSI, "ab\xE9\xE9"},
        {EKEncoding_UTF16LE, "\xFF\xFE"
                             "a\0b\0\xE9\0\xE9\0"s},
        {EKEncoding_UTF16BE, "\xFE\xFF\0a\0b\0\xE9\0\xE9"s},
        {EKEncoding_UTF8, "\xEF\xBB\xBF"
                          "ab\xC3\xA9\xC3\xA9"},
    };
    const std::wstring strFile = m_Dir / L"new\\text";
    for (const auto& [nEncoding, strBytes] : cases) {
        Util::WriteTextFile(strFile, L"ab\u00E9", false, nEncoding);
        Util::WriteTextFile(strFile, L"\u00E9", true, EKEncoding_Detect);
        EXPECT_EQ(ReadFileBytes(strFile), strBytes);
    }

    const std::wstring strShort = m_Dir.Write(L"short", "ab");
    const SErrorRecord record = RecordRaisedBy([&] { Util::WriteTextFile(strShort, L"c", true, EKEncoding_Detect); });
    EXPECT_EQ(record.First().nCode, 1010);
    EXPECT_EQ(record.Parameter(L"Filename"), strShort);
    EXPECT_EQ(record.Parameter(L"Content"), L"c");
}

TEST_F(Files, AFileObjectWritesInPlace)
{
    const std::wstring strFile = m_Dir / L"new\\bytes";
    CKFile file;
    EXPECT_EQ(RecordRaisedBy([&] { file.Open(strFile, false); }).First().nCode, kNotFound);
    EXPECT_EQ(RecordRaisedBy([&] { file.WriteBytes("x", 1); }).First().nCode, 2006);

    file.Open(strFile, true);
    EXPECT_EQ(file.WriteBytes("a\nc", 3), 3U);
    file.Open(strFile, true);
    file.WriteBytes("X", 1);
    file.Open(strFile, false);
    EXPECT_EQ(RecordRaisedBy([&] { file.WriteBytes("x", 1); }).First().nCode, EBADF);
    EXPECT_EQ(ReadFileBytes(strFile), "X\nc");
}

TEST_F(Files, AFileObjectLetsGoOfOneFileWhenItOpensAnother)
{
    const std::wstring strFirst = m_Dir.Write(L"first", "1");
    CKFile file;
    file.Open(strFirst, true);
    file.Open(m_Dir.Write(L"second", "2"), false);

    // Only a file that nothing holds open can be had without sharing.
    EXPECT_TRUE(AdoptHandle(CreateFileW(strFirst.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)));
}

// A medium that takes only half of what it is given, and reports no error.
BOOL WINAPI WriteHalf(HANDLE hFile, const void* pData, DWORD nBytes, DWORD* pWritten, OVERLAPPED* pOverlapped)
{
    // The system's own, past the hook.
    static auto* const pWrite = reinterpret_cast<decltype(&WriteFile)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "WriteFile")));
    const BOOL bWritten = pWrite(hFile, pData, nBytes / 2, pWritten, pOverlapped);
    SetLastError(ERROR_SUCCESS);
    return bWritten;
}

TEST_F(Files, TextThatTheMediumTakesOnlyInPartIsADiskFull)
{
    const std::wstring strFile = m_Dir / L"text";
    const CImportHook halfFull(&WriteFile, &WriteHalf);
    const SErrorRecord record = RecordRaisedBy([&] { Util::WriteTextFile(strFile, L"abcd", false, EKEncoding_UTF8); });
    EXPECT_EQ(record.First().nCode, HRESULT_FROM_WIN32(ERROR_DISK_FULL));
    EXPECT_EQ(record.Parameter(L"Filename"), strFile);
}

// Every directory is a volume of its own.
BOOL WINAPI MoveWithinDirectory(const wchar_t* pszFrom, const wchar_t* pszTo, DWORD nFlags)
{
    if (Util::GetPathFromFilename(pszFrom) == Util::GetPathFromFilename(pszTo))
        return MoveFileWithProgressW(pszFrom, pszTo, nullptr, nullptr, nFlags);
    SetLastError(ERROR_NOT_SAME_DEVICE);
    return FALSE;
}

BOOL WINAPI CopyUntilDiskIsFull(const wchar_t* /*pszFrom*/, const wchar_t* pszTo, BOOL /*bFailIfExists*/)
{
    WriteFileBytes(pszTo, "ne");
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

class Move : public testing::Test {
protected:
    Move() { Util::SetFileReadonly(m_strDestination, true); }

    void ExpectFailureToChangeNothing(const std::wstring& strSource, bool bFailIfExists, HRESULT hrExpected)
    {
        const SErrorRecord record =
            RecordRaisedBy([&] { Util::MoveFileW(strSource, m_strDestination, bFailIfExists); });
        EXPECT_THAT(record.Codes(), ElementsAre(hrExpected, 2008, 1005));
        EXPECT_EQ(record.Parameter(L"SrcFile"), strSource);
        EXPECT_EQ(record.Parameter(L"DstFile"), m_strDestination);
        EXPECT_EQ(ReadFileBytes(m_strSource), "new");
        EXPECT_EQ(ReadFileBytes(m_strDestination), "old");
        EXPECT_TRUE(GetFileAttributesW(m_strDestination.c_str()) & FILE_ATTRIBUTE_READONLY);
        EXPECT_THAT(m_To.List(), ElementsAre(L"destination"));
    }

    void ExpectReplacementBy(const std::wstring& strSource)
    {
        Util::MoveFileW(strSource, m_strDestination, false);
        EXPECT_EQ(ReadFileBytes(m_strDestination), "new");
        EXPECT_FALSE(PathExists(strSource));
        EXPECT_THAT(m_To.List(), ElementsAre(L"destination"));
    }

    CScratchDirectory m_From;
    CScratchDirectory m_To;
    std::wstring m_strSource = m_From.Write(L"source", "new");
    std::wstring m_strDestination = m_To.Write(L"destination", "old");
};

TEST_F(Move, ReplacesAReadOnlyFileOrLeavesItAsItWas)
{
    ExpectFailureToChangeNothing(m_From / L"missing", false, kNotFound);
    ExpectFailureToChangeNothing(m_strSource, true, kAlreadyExists);
    {
        const CHandle hInUse(
            CreateFileW(m_strSource.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ExpectFailureToChangeNothing(m_strSource, false, HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION));
    }
    ExpectReplacementBy(m_strSource);
}

TEST_F(Move, BetweenVolumesLeavesNoPartialCopy)
{
    const CImportHook volumes(&MoveFileExW, &MoveWithinDirectory);
    ExpectFailureToChangeNothing(m_strSource, true, kAlreadyExists);
    {
        const CImportHook fullDisk(&CopyFileW, &CopyUntilDiskIsFull);
        ExpectFailureToChangeNothing(m_strSource, false, HRESULT_FROM_WIN32(ERROR_DISK_FULL));
    }
    ExpectReplacementBy(m_strSource);
}

TEST_F(Move, FromARealSecondVolume)
{
    // Under Wine, shared memory is a file system of its own.
    const std::wstring strVolume = LR"(Z:\dev\shm\)";
    if (!PathExists(strVolume))
        GTEST_SKIP() << "No second volume is known here";
    const CScratchDirectory other(strVolume);
    ExpectReplacementBy(other.Write(L"source", "new"));
}

} // namespace
