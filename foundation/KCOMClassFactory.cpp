#include "foundation/KCOMClassFactory.h"

#include "foundation/KFrame.h"

constexpr CKSource kSource{L".\\KCOMClassFactory", L"CKCOMClassFactory"};

CKCOMClassFactory::~CKCOMClassFactory()
{
    kSource.Frame(L"~CKCOMClassFactory").Shield([&] { Clear(); });
}

void CKCOMClassFactory::Clear()
{
    kSource.Guard(L"Clear", [&] { m_Objects.clear(); });
}
