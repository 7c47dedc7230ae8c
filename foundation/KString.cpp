#include "foundation/KString.h"

#include "foundation/KBuf.h"
#include "foundation/KFrame.h"
#include "platform/WideString.h"

#include <algorithm>

constexpr CKSource kSource{L".\\KString", L"CKStringHelper"};

void CKStringHelper::StringToMultiByte(const std::wstring& strText, CKBuf& buffer, UINT nCodePage)
{
    kSource.Guard(L"StringToMultiByte", [&](const CKFrame& frame) {
        const auto convert = [&](BYTE* pOut, int nRoom) {
            return WideCharToMultiByte(nCodePage, 0, strText.data(), static_cast<int>(strText.size()),
                                       reinterpret_cast<char*>(pOut), nRoom, nullptr, nullptr);
        };
        const int nBytes = convert(nullptr, 0);
        buffer.Alloc(nBytes);
        if (nBytes > 0)
            frame.CheckWin32(convert(buffer.GetBuf(), nBytes) != 0);
    });
}

std::wstring CKStringHelper::IntToString(int nValue)
{
    return kSource.Guard(L"IntToString", [&] { return Format(L"%d", nValue); });
}

std::wstring CKStringHelper::IntToHexString(int nValue)
{
    return kSource.Guard(L"IntToHexString", [&] { return Format(L"%x", nValue); });
}

std::wstring& CKStringHelper::AppendInt(std::wstring& strText, int nValue)
{
    return strText += IntToString(nValue);
}

std::wstring CKStringHelper::ConvertNewlinesTo(const std::wstring& strText, const std::wstring& strNewline)
{
    return kSource.Guard(L"ConvertNewlinesTo", [&] {
        std::wstring strConverted;
        wchar_t chPrevious = 0;
        for (const wchar_t ch : strText) {
            if (ch != L'\r' && ch != L'\n')
                strConverted += ch;
            else if (ch == L'\r' || chPrevious != L'\r')
                strConverted += strNewline;
            chPrevious = ch;
        }
        return strConverted;
    });
}

std::vector<std::wstring> CKStringHelper::TokenizeString(const std::wstring& strText, const wchar_t* pszSeparators)
{
    return kSource.Guard(L"TokenizeString", [&](const CKFrame& frame) {
        std::vector<std::wstring> tokens;
        if (strText.empty())
            return tokens;
        if (!pszSeparators || !*pszSeparators)
            throw frame.InvalidParameter();

        for (size_t nStart = 0; nStart < strText.size();) {
            const size_t nEnd = std::min(strText.find_first_of(pszSeparators, nStart), strText.size());
            if (nEnd > nStart)
                tokens.push_back(strText.substr(nStart, nEnd - nStart));
            nStart = nEnd + 1;
        }
        return tokens;
    });
}
