// Names and security attributes for kernel objects that processes share.
#pragma once

#include <windows.h>

#include <string>

class CKSystem {
public:
    // Turns any text, such as a path, into a valid name. A global one is seen from every logon.
    static void MakeKernelObjectName(std::wstring& strName, bool bGlobal);

    // Attributes that grant every user full access. They point to the descriptor, which must outlive them.
    static void MakeSecurityAttributes(SECURITY_ATTRIBUTES& attributes, SECURITY_DESCRIPTOR& descriptor);
};
