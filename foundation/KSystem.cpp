#include "foundation/KSystem.h"

#include "foundation/KFrame.h"

#include <algorithm>
#include <cwctype>

void CKSystem::MakeKernelObjectName(std::wstring& strName, bool bGlobal)
{
    CKFrame(L".\\KSystem", L"CKSystem", L"MakeKernelObjectName").Guard([&] {
        std::ranges::replace_if(
            strName, [](wchar_t ch) { return !std::iswalnum(ch); }, L'_');
        // The C runtime's upper case would follow the host's locale, and processes must agree on the name.
        CharUpperBuffW(strName.data(), static_cast<DWORD>(strName.size()));

        // The end of a path tells it from others better than its beginning does.
        const std::wstring strPrefix = bGlobal ? L"Global\\" : L"";
        const size_t nLimit = MAX_PATH - strPrefix.size();
        strName.replace(0, strName.size() > nLimit ? strName.size() - nLimit : 0, strPrefix);
    });
}

void CKSystem::MakeSecurityAttributes(SECURITY_ATTRIBUTES& attributes, SECURITY_DESCRIPTOR& descriptor)
{
    attributes = {sizeof attributes, nullptr, FALSE};
    if (InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION)
        && SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE))
        attributes.lpSecurityDescriptor = &descriptor;
}
