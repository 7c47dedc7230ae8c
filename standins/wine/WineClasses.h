// Wine's own classes behind the stand-ins that replace them. The registry names the stand-ins' module for such a
// class, so Wine's class object is fetched from Wine's DLL, which then stays loaded.
#pragma once

#include "platform/ComPtr.h"

CComPtr<IClassFactory> GetWinesClassObject(const wchar_t* pszModule, REFCLSID clsid);
