#include "standins/wine/DeviceEnumerator.h"

#include "platform/CriticalSection.h"
#include "platform/Enumerator.h"
#include "platform/Handle.h"
#include "platform/Registry.h"
#include "standins/wine/WineClasses.h"

#include <map>

namespace {

using CMonikers = std::vector<CComPtr<IMoniker>>;

// The names of the keys under which Wine finds a category's filters, codecs and DMOs, and of their subkeys.
using CSignature = std::vector<std::wstring>;

struct SCategory {
    CSignature signature;
    HRESULT hr = S_FALSE; // Wine's answer: S_FALSE for a category without members
    CMonikers monikers;
};

// The key's path and the names of its subkeys; nothing for a key that is not there.
void AddSubkeys(HKEY hRoot, const std::wstring& strPath, CSignature& signature)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(hRoot, strPath.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return;
    const CRegKey key(hKey);
    signature.push_back(strPath);
    for (DWORD nIndex = 0;; ++nIndex) {
        wchar_t szName[MAX_PATH];
        DWORD nLength = MAX_PATH;
        if (RegEnumKeyExW(hKey, nIndex, szName, &nLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return;
        signature.emplace_back(szName, nLength);
    }
}

CSignature ReadSignature(REFCLSID clsidCategory)
{
    const std::wstring strCategory = GuidToString(clsidCategory);
    CSignature signature;
    AddSubkeys(HKEY_CLASSES_ROOT, L"CLSID\\" + strCategory + L"\\Instance", signature);
    AddSubkeys(HKEY_CURRENT_USER, L"Software\\Microsoft\\ActiveMovie\\devenum\\" + strCategory, signature);

    // Wine lists the DMOs of other categories too, such as the decoders among the DirectShow filters.
    const std::wstring strDmoCategories = L"DirectShow\\MediaObjects\\Categories";
    CSignature dmoCategories;
    AddSubkeys(HKEY_CLASSES_ROOT, strDmoCategories, dmoCategories);
    for (size_t n = 1; n < dmoCategories.size(); ++n)
        AddSubkeys(HKEY_CLASSES_ROOT, strDmoCategories + L"\\" + dmoCategories[n], signature);
    return signature;
}

CComPtr<ICreateDevEnum> CreateWinesEnumerator()
{
    const CComPtr<IClassFactory> pFactory = GetWinesClassObject(L"devenum.dll", CLSID_SystemDeviceEnum);
    CComPtr<ICreateDevEnum> pEnumerator;
    ThrowIfFailed(pFactory->CreateInstance(nullptr, IID_ICreateDevEnum, pEnumerator.PutVoid()));
    return pEnumerator;
}

SCategory Enumerate(REFCLSID clsidCategory, DWORD nFlags)
{
    SCategory category;
    CComPtr<IEnumMoniker> pEnum;
    category.hr = CreateWinesEnumerator()->CreateClassEnumerator(clsidCategory, pEnum.Put(), nFlags);
    ThrowIfFailed(category.hr);
    if (pEnum)
        category.monikers = Drain<IMoniker>(pEnum);
    // Read afterwards: Wine registers some devices as it enumerates them.
    category.signature = ReadSignature(clsidCategory);
    return category;
}

class CCategories {
public:
    // The category's members as Wine last listed them, or its answer when it listed none.
    HRESULT Find(REFCLSID clsidCategory, DWORD nFlags, CMonikers& monikers)
    {
        const std::scoped_lock lock(m_Lock);
        const std::pair key(GuidToString(clsidCategory), nFlags);
        auto it = m_Categories.find(key);
        if (it == m_Categories.end() || it->second.signature != ReadSignature(clsidCategory))
            it = m_Categories.insert_or_assign(key, Enumerate(clsidCategory, nFlags)).first;
        monikers = it->second.monikers;
        return it->second.hr;
    }

private:
    CComAutoCriticalSection m_Lock;
    std::map<std::pair<std::wstring, DWORD>, SCategory> m_Categories;
};

// Never destroyed: Wine's monikers are not to be released while the process exits, after their DLL may have gone.
CCategories& GetCategories()
{
    static auto* pCategories = new CCategories;
    return *pCategories;
}

} // namespace

STDMETHODIMP CDeviceEnumerator::CreateClassEnumerator(REFCLSID clsidCategory, IEnumMoniker** ppEnum, DWORD nFlags)
{
    return ComCall([&] {
        IEnumMoniker*& pEnum = Deref(ppEnum);
        pEnum = nullptr;
        CMonikers monikers;
        const HRESULT hr = GetCategories().Find(clsidCategory, nFlags, monikers);
        if (hr == S_OK)
            CEnumerator<IEnumMoniker, CComPtr<IMoniker>>::Make(std::move(monikers), ppEnum);
        return hr;
    });
}
