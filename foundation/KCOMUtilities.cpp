#include "foundation/KCOMUtilities.h"

#include "foundation/KFrame.h"
#include "foundation/KGUID.h"

#include <ole2.h>

CComPtr<IUnknown> CKCOMUtils::CreateObject(REFCLSID clsid, const wchar_t* pszName, DWORD nContext)
{
    const auto create = [&](const CKFrame& frame) {
        CComPtr<IUnknown> pObject;
        frame.Check(CoCreateInstance(clsid, nullptr, nContext, IID_IUnknown, pObject.PutVoid()));
        if (nContext & (CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER))
            frame.Check(OleRun(pObject));
        return pObject;
    };
    const auto nameClass = [&](CKException& exception) {
        exception.AddParameter(L"ClassID", CKGUID::GUIDToString(clsid, true));
        if (pszName)
            exception.AddParameter(L"ProgID", pszName);
    };
    constexpr CKFrame kFrame(L".\\KCOMUtilities", L"CKCOMUtils", L"CreateObject");
    return kFrame.Guard([&] { return kFrame.Annotated(create, nameClass); });
}
