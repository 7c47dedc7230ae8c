// The metadata editor of the Windows Media runtime. Some editions of Windows lack the runtime, so it is loaded when
// it is needed and not imported.
#pragma once

#include "platform/ComPtr.h"
#include "platform/Handle.h"
#include "qtranscoder/external/WindowsMedia.h"

#include <string>

class CQWindowsMediaEditor {
public:
    // Raises a COM error if the machine has no editor.
    CQWindowsMediaEditor();

    // Opens the file for reading, until the editor is destroyed.
    bool Open(const std::wstring& strPath);

    // The code of the first video codec in the open file's codec list, such as "WMV3"; empty if there is none.
    std::wstring GetVideoCodec() const;

private:
    COwned<HMODULE, FreeLibrary> m_hRuntime; // first, so that it outlives the editor
    CComPtr<IWMMetadataEditor> m_pEditor;
};
