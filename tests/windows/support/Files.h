// Scratch space and small files for tests. Nothing here uses the file helpers that are under test.
#pragma once

#include <string>
#include <vector>

// A name that no other test, in this process or another, is using.
std::wstring UniqueName();

// A new, empty directory, deleted with all that it holds.
class CScratchDirectory {
public:
    // By default in the temporary directory. A parent ends with a backslash.
    explicit CScratchDirectory(const std::wstring& strParent = {});
    CScratchDirectory(const CScratchDirectory&) = delete;
    CScratchDirectory& operator=(const CScratchDirectory&) = delete;
    ~CScratchDirectory();

    // Without a trailing separator.
    const std::wstring& GetPath() const { return m_strPath; }
    std::wstring operator/(const std::wstring& strName) const { return m_strPath + L"\\" + strName; }

    // Makes a file in the directory and returns its path.
    std::wstring Write(const std::wstring& strName, const std::string& strBytes = {}) const;
    // The names of what it holds, sorted.
    std::vector<std::wstring> List() const;

private:
    std::wstring m_strPath;
};

bool PathExists(const std::wstring& strPath);

// Both throw when they fail.
void WriteFileBytes(const std::wstring& strPath, const std::string& strBytes);
std::string ReadFileBytes(const std::wstring& strPath);
