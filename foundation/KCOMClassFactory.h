// Keeps class objects alive for as long as its owner lives.
#pragma once

#include "platform/ComPtr.h"

#include <cstring>
#include <map>

class CKCOMClassFactory {
public:
    CKCOMClassFactory() = default;
    CKCOMClassFactory(const CKCOMClassFactory&) = delete;
    CKCOMClassFactory& operator=(const CKCOMClassFactory&) = delete;
    virtual ~CKCOMClassFactory();

    void Clear();

private:
    struct SOrder {
        bool operator()(REFCLSID left, REFCLSID right) const { return std::memcmp(&left, &right, sizeof(CLSID)) < 0; }
    };

    std::map<CLSID, CComPtr<IUnknown>, SOrder> m_Objects;
};
