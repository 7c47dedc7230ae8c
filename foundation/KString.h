// Conversions and splitting of text.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class CKBuf;

class CKStringHelper {
public:
    // Stores no terminator. The buffer must be of a kind that needs no lock.
    static void StringToMultiByte(const std::wstring& strText, CKBuf& buffer, UINT nCodePage);
    static std::wstring IntToString(int nValue);
    static std::wstring IntToHexString(int nValue);
    static std::wstring& AppendInt(std::wstring& strText, int nValue);
    // CR LF, a lone CR and a lone LF each count as one line break.
    static std::wstring ConvertNewlinesTo(const std::wstring& strText, const std::wstring& strNewline);
    // The tokens that are not empty.
    static std::vector<std::wstring> TokenizeString(const std::wstring& strText, const wchar_t* pszSeparators);
};
