// GUIDs written in their usual text form and read at compile time.
#pragma once

#include <windows.h>

#include <string_view>

// "00000000-0000-0000-C000-000000000046"_guid
constexpr GUID operator""_guid(const char* pszText, size_t nLength)
{
    const std::string_view strText(pszText, nLength);
    const auto hex = [&](size_t nStart, size_t nDigits) {
        DWORD nValue = 0;
        for (const char c : strText.substr(nStart, nDigits))
            nValue = nValue << 4 | (c <= '9' ? c - '0' : c - 'A' + 10);
        return nValue;
    };
    GUID guid{hex(0, 8), static_cast<WORD>(hex(9, 4)), static_cast<WORD>(hex(14, 4)), {}};
    for (size_t i = 0; i < sizeof guid.Data4; ++i)
        guid.Data4[i] = static_cast<BYTE>(hex((i < 2 ? 19 : 20) + 2 * i, 2));
    return guid;
}

// Makes __uuidof know an interface that is declared by hand.
#define DECLARE_INTERFACE_ID(Interface, text)                                                                          \
    inline constexpr GUID IID_##Interface = text##_guid;                                                               \
    __CRT_UUID_DECL(Interface, IID_##Interface.Data1, IID_##Interface.Data2, IID_##Interface.Data3,                    \
                    IID_##Interface.Data4[0], IID_##Interface.Data4[1], IID_##Interface.Data4[2],                      \
                    IID_##Interface.Data4[3], IID_##Interface.Data4[4], IID_##Interface.Data4[5],                      \
                    IID_##Interface.Data4[6], IID_##Interface.Data4[7])
