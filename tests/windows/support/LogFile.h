// The logger's settings and its file, as a user would write and read them.
#pragma once

#include <string>
#include <vector>

inline constexpr const wchar_t* kLogSettingsKey = LR"(HKEY_CURRENT_USER\Software\Kelvra\Logging\Kelvra Q Platform)";

struct SLogLine {
    std::wstring strLevel; // "DEBUG", "WARNING" and so on
    std::wstring strText;  // its lines that are not empty, joined by LF
};

// The entries of a log file, from a byte offset on; none when there is no such file.
std::vector<SLogLine> ReadLogFile(const std::wstring& strPath, size_t nOffset = 0);
