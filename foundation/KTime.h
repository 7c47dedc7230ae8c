// OLE dates: days since 30 December 1899, with the time of day as the fraction.
#pragma once

#include <windows.h>

#include <wtypes.h>

#include <string>

class CKTime {
public:
    static DATE SystemTimeToVariantTime(const SYSTEMTIME& time);
    static DATE GetLocalTimeAsOleDate();
    // In the user's format, with the flags of VarBstrFromDate; "Invalid DateTime" for a date out of range.
    static std::wstring FormatDate(DATE fDate, DWORD nFlags);
};
