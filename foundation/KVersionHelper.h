// The version of Windows, and the order of dotted version texts.
#pragma once

#include <windows.h>

#include <string>

class CKVersionHelper {
public:
    static OSVERSIONINFOW& GetVersion(OSVERSIONINFOW& info);
    static bool IsWindowsVistaOrNewer();
    // -1, 0 or 1 as the left is older, the same or newer. A part that is missing or no number counts as 0.
    static int Compare(const std::wstring& strLeft, const std::wstring& strRight);
};
