// What the files that implement CKFileUtilities share.
#pragma once

#include "foundation/KFileUtilities.h"
#include "foundation/KFrame.h"

inline constexpr CKSource kFileUtilitiesSource{L".\\KFileUtilities", L"CKFileUtilities"};

inline constexpr const wchar_t* kPathSeparators = L"\\/";

constexpr bool IsPathSeparator(wchar_t ch)
{
    return ch == L'\\' || ch == L'/';
}
