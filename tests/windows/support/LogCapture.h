// What the process logs from now on, whether through the library linked into the test or through a DLL that it loads.
//
// A logger reads its settings only once. So a program that uses this class anywhere runs all its tests at level 4,
// with a private HKEY_CURRENT_USER that holds nothing but those settings.
#pragma once

#include <string>
#include <vector>

class CLogCapture {
public:
    CLogCapture();

    // The entries' texts in order, without empty lines and the final line break: "CQTranscoder::Init".
    // A level, such as "WARNING", keeps only the entries of that level.
    std::vector<std::wstring> Lines(const std::wstring& strLevel = {}) const;
    // All of them as one text, joined by LF.
    std::wstring Text() const;

private:
    size_t m_nStart;
};
