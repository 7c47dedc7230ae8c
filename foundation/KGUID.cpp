#include "foundation/KGUID.h"

#include "foundation/KFrame.h"
#include "platform/Handle.h"

#include <cwctype>

std::wstring CKGUID::GUIDToString(REFGUID guid, bool bRemoveBraces)
{
    wchar_t* pszText = nullptr;
    CKFrame(L".\\KGUID", L"CKGUID", L"GUIDToString").Check(StringFromCLSID(guid, &pszText));
    std::wstring strText = CTaskMemory<wchar_t>(pszText).get();
    for (wchar_t& ch : strText)
        ch = static_cast<wchar_t>(std::towupper(ch));
    return bRemoveBraces ? strText.substr(1, strText.size() - 2) : strText;
}
