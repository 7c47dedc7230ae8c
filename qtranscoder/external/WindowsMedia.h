// The Windows Media Format runtime, with the one interface that the platform's headers do not declare.
#pragma once

#include "platform/Guid.h"

#include <wmsdk.h>

struct IWMMetadataEditor2 : IWMMetadataEditor {
    STDMETHOD(OpenEx)(const WCHAR* pszFilename, DWORD nDesiredAccess, DWORD nShareMode) = 0;
};
DECLARE_INTERFACE_ID(IWMMetadataEditor2, "203CFFE3-2E18-4FDF-B59D-6E71530534CF")
