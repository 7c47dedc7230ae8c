// COM for the length of a scope: an apartment, and a fake in the place of a registered class.
#pragma once

#include "platform/ClassFactory.h"

class CComApartment {
public:
    explicit CComApartment(COINIT nModel = COINIT_MULTITHREADED) { ThrowIfFailed(CoInitializeEx(nullptr, nModel)); }
    CComApartment(const CComApartment&) = delete;
    CComApartment& operator=(const CComApartment&) = delete;
    ~CComApartment() { CoUninitialize(); }
};

// Answers for a class id in the calling thread's apartment, ahead of whatever the registry says:
//
//     const CFakeClass fake(CLSID_Encoder, CComClassFactory::For<CFakeEncoder>(&calls));
//     const CFakeClass absent(CLSID_Decoder, REGDB_E_CLASSNOTREG);
class CFakeClass {
public:
    CFakeClass(REFCLSID clsid, CComClassFactory factory) : m_Factory(std::move(factory))
    {
        ThrowIfFailed(CoRegisterClassObject(clsid, &m_Factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &m_nCookie));
    }

    // A class whose creation fails with this result.
    CFakeClass(REFCLSID clsid, HRESULT hrFailure)
        : CFakeClass(clsid, CComClassFactory([=](IUnknown*, REFIID, void** ppv) {
                         *ppv = nullptr;
                         return hrFailure;
                     }))
    {
    }

    CFakeClass(const CFakeClass&) = delete;
    CFakeClass& operator=(const CFakeClass&) = delete;
    ~CFakeClass() { CoRevokeClassObject(m_nCookie); }

private:
    CComClassFactory m_Factory;
    DWORD m_nCookie = 0;
};
