// Registry settings that no other process sees.
#pragma once

#include "platform/Handle.h"

#include <string>

// Puts a new, empty key in the place of a root key, for this process and this scope. They do not nest on one root.
class CPrivateRegistry {
public:
    explicit CPrivateRegistry(HKEY hRoot);
    CPrivateRegistry(const CPrivateRegistry&) = delete;
    CPrivateRegistry& operator=(const CPrivateRegistry&) = delete;
    ~CPrivateRegistry();

private:
    HKEY m_hRoot;
    std::wstring m_strName;
    CRegKey m_hParent;
};
