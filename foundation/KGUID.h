// GUIDs as text.
#pragma once

#include <windows.h>

#include <string>

class CKGUID {
public:
    // The registry's form, in upper case.
    static std::wstring GUIDToString(REFGUID guid, bool bRemoveBraces);
};
