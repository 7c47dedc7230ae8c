// Texts of any length from the Win32 calls that fill a buffer.
#pragma once

#include <windows.h>

#include <string>

// The text of a Win32 call that takes (buffer, size) and answers with the length, or with the size that it needs.
// Empty when the call fails; the last error then says why.
template <class Query>
std::wstring QuerySystemText(Query&& query)
{
    std::wstring strText(MAX_PATH, L'\0');
    while (true) {
        const DWORD nLength = query(strText.data(), static_cast<DWORD>(strText.size()));
        if (nLength < strText.size()) {
            strText.resize(nLength == 0 ? 0 : strText.find(L'\0'));
            return strText;
        }
        strText.assign(nLength + 1, L'\0');
    }
}
