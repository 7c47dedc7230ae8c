// Wine's system device enumerator, with what it finds kept for the process. Wine's leaves a registry key open for each
// moniker that it hands out and for each category of codecs that it opens, and a graph that looks for a decoder walks
// every category: dozens of keys a job. The monikers are Wine's own; a category is enumerated again only when the
// registrations that Wine reads for it have changed.
#pragma once

#include "platform/ComObject.h"
#include "platform/DirectShow.h"

class CDeviceEnumerator : public CComObjectRoot, public ICreateDevEnum {
public:
    STDMETHODIMP CreateClassEnumerator(REFCLSID clsidCategory, IEnumMoniker** ppEnum, DWORD nFlags) override;

protected:
    HRESULT InternalQueryInterface(REFIID riid, void** ppv) { return QueryAmong<ICreateDevEnum>(this, riid, ppv); }
};
