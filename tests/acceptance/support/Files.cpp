/*
 * Gives tests throwaway directories, and media files that are made once and then reused. Both live
 * under the build directory: a CScratch has a unique name and goes away unless the test fails,
 * while a fixture stays in a directory named by a hash of its recipe. Fixture builds in a CScratch
 * and then links the result into place; the ffmpeg and sox helpers supply its recipe and command.
 */
#include "tests/acceptance/support/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

fs::path MakeWorkDirectory(const fs::path& name)
{
    fs::path directory = GetSourceDirectory() / "build" / name;
    fs::create_directories(directory);
    return directory;
}

} // namespace

fs::path GetSourceDirectory()
{
    return QT_SOURCE_DIR;
}

std::string ToWindowsPath(const fs::path& path)
{
    // The drive letter stands before the root, so the path must be absolute: /src/a.mp4 becomes
    // Z:\src\a.mp4.
    std::string strPath = "Z:" + fs::absolute(path).string();
    std::replace(strPath.begin(), strPath.end(), '/', '\\');
    return strPath;
}

std::string ReadFile(const fs::path& path)
{
    const std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

void WriteFile(const fs::path& path, std::string_view strBytes)
{
    if (!(std::ofstream(path, std::ios::binary) << strBytes << std::flush))
        throw std::runtime_error("cannot write " + path.string());
}

CScratch::CScratch()
{
    std::string strPath = MakeWorkDirectory("scratch") / "XXXXXX";
    // mkdtemp overwrites the six X's in place, so strPath holds the real name only after this
    // call.
    if (!mkdtemp(strPath.data()))
        throw std::system_error(errno, std::generic_category(), strPath);
    m_Path = strPath;
}

CScratch::~CScratch()
{
    std::error_code ignored;
    // An exception still on its way out of the test is not yet recorded as a failure, hence the
    // second condition.
    if (testing::Test::HasFailure() || std::uncaught_exceptions() > 0)
        std::cout << "Kept " << m_Path.string() << '\n';
    else
        fs::remove_all(m_Path, ignored);
}

fs::path Fixture(const std::string& strName, const std::string& strRecipe,
                 const std::function<void(const fs::path&)>& make)
{
    fs::path path =
        MakeWorkDirectory(fs::path("fixtures") / std::to_string(std::hash<std::string>()(strRecipe))) / strName;
    if (!fs::exists(path)) {
        // Tests that run side by side may each make one; the first link wins, and shows a whole file.
        const CScratch scratch;
        make(scratch / strName);
        std::error_code error;
        // A hard link cannot cross file systems; the scratch directory and the fixtures share the
        // build tree.
        fs::create_hard_link(scratch / strName, path, error);
        if (error && error != std::errc::file_exists)
            throw fs::filesystem_error("cannot keep the fixture", path, error);
    }
    return path;
}

fs::path FfmpegFixture(const std::string& strName, const CArguments& arguments)
{
    const CArguments command = Split("ffmpeg -nostdin -v error") + arguments;
    // The recipe leaves out the output path, which differs on each run and would change the hash.
    return Fixture(strName, Join(command), [&](const fs::path& path) { RunCleanly(command + CArguments{path}); });
}

fs::path SoxFixture(const std::string& strName, const CArguments& arguments, const CArguments& effects)
{
    const CArguments command = Split("sox -R -V1") + arguments;
    return Fixture(strName, Join(command + effects),
                   [&](const fs::path& path) { RunCleanly(command + CArguments{path} + effects); });
}
