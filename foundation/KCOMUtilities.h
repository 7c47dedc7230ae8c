// Creates COM objects, with failures that name the class.
#pragma once

#include "platform/ComPtr.h"

class CKCOMUtils {
public:
    // The name, which may be null, only goes into the error record.
    static CComPtr<IUnknown> CreateObject(REFCLSID clsid, const wchar_t* pszName, DWORD nContext);
};
