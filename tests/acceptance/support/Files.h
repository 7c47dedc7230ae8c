// Scratch directories and fixtures.
#pragma once

#include "tests/acceptance/support/Command.h"

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

fs::path GetSourceDirectory();

// The path under which a Windows program finds the file.
std::string ToWindowsPath(const fs::path& path);

std::string ReadFile(const fs::path& path);
void WriteFile(const fs::path& path, std::string_view strBytes);

// A new directory inside the build tree, which the 32-bit guest sees too. It is kept if the test has failed.
class CScratch {
public:
    CScratch();
    CScratch(const CScratch&) = delete;
    CScratch& operator=(const CScratch&) = delete;
    ~CScratch();

    const fs::path& GetPath() const { return m_Path; }
    fs::path operator/(const fs::path& name) const { return m_Path / name; }

private:
    fs::path m_Path;
};

// A file of the given name that `make` writes on first use. All tests share it for as long as its recipe stays the
// same, so they must not change it.
fs::path Fixture(const std::string& strName, const std::string& strRecipe,
                 const std::function<void(const fs::path&)>& make);

// The arguments are all that stands before the output file: FfmpegFixture("a.png", Split("-f lavfi -i ...")).
fs::path FfmpegFixture(const std::string& strName, const CArguments& arguments);

// The arguments stand before the output file and the effects after it.
fs::path SoxFixture(const std::string& strName, const CArguments& arguments, const CArguments& effects = {});
