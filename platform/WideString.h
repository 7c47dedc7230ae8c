// Operations on wide strings that the standard library lacks.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <string>
#include <string_view>

// printf with the Windows rules for wide formats: %s takes a wide string, %S a narrow one.
std::wstring Format(const wchar_t* pszFormat, ...);
std::wstring FormatV(const wchar_t* pszFormat, va_list args);

// The text up to the first NUL. A null pointer, which is how COM may write an empty string, gives the empty text.
inline std::wstring ToString(const wchar_t* pszText)
{
    return pszText ? pszText : L"";
}

// Compares by the C runtime's case folding, so the answer does not depend on the user's language.
bool EqualsNoCase(std::wstring_view strLeft, std::wstring_view strRight);

std::wstring FromMultiByte(std::string_view strText, UINT nCodePage = CP_ACP);
std::string ToMultiByte(std::wstring_view strText, UINT nCodePage = CP_ACP);
