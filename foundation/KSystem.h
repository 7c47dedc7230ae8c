// Names and security attributes for kernel objects that processes share.
#pragma once

#include <windows.h>

#include <string>

class CKSystem {
public:
    // Turns any text, such as a path, into a valid name. A global one is seen from every logon.
    static void MakeKernelObjectName(std::wstring& strName, bool bGlobal);

    // Attributes that grant every user full access. They point to the descriptor, which must outlive them.
    // Only for objects that guard no secret. CreateMutex asks for full access to a mutex that exists, so anything less
    // would shut out the other programs that share it, and would not stop anyone from holding it.
    static void MakeSecurityAttributes(SECURITY_ATTRIBUTES& attributes, SECURITY_DESCRIPTOR& descriptor);
};
