#include "platform/WideString.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>

std::wstring Format(const wchar_t* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    std::wstring strText = FormatV(pszFormat, args);
    va_end(args);
    return strText;
}

std::wstring FormatV(const wchar_t* pszFormat, va_list args)
{
    va_list measured;
    va_copy(measured, args);
    std::wstring strText(std::max(_vscwprintf(pszFormat, measured), 0), L'\0');
    va_end(measured);
    _vsnwprintf(strText.data(), strText.size(), pszFormat, args);
    return strText;
}

bool EqualsNoCase(std::wstring_view strLeft, std::wstring_view strRight)
{
    return std::equal(strLeft.begin(), strLeft.end(), strRight.begin(), strRight.end(),
                      [](wchar_t a, wchar_t b) { return std::towlower(a) == std::towlower(b); });
}

std::wstring FromMultiByte(std::string_view strText, UINT nCodePage)
{
    const auto convert = [&](wchar_t* pOut, size_t nRoom) {
        return MultiByteToWideChar(nCodePage, 0, strText.data(), static_cast<int>(strText.size()), pOut,
                                   static_cast<int>(nRoom));
    };
    std::wstring strWide(convert(nullptr, 0), L'\0');
    convert(strWide.data(), strWide.size());
    return strWide;
}

std::string ToMultiByte(std::wstring_view strText, UINT nCodePage)
{
    const auto convert = [&](char* pOut, size_t nRoom) {
        return WideCharToMultiByte(nCodePage, 0, strText.data(), static_cast<int>(strText.size()), pOut,
                                   static_cast<int>(nRoom), nullptr, nullptr);
    };
    std::string strNarrow(convert(nullptr, 0), '\0');
    convert(strNarrow.data(), strNarrow.size());
    return strNarrow;
}
