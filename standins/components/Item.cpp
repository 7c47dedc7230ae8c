#include "standins/components/Item.h"

#include "platform/WideString.h"
#include "standins/Fault.h"

#include <algorithm>
#include <vector>

namespace {

void HandOut(const _bstr_t& strValue, BSTR* pResult)
{
    BSTR& result = Deref(pResult);
    result = strValue.copy();
}

class CProperties : public CItemObject<IQItemProperties, &IID_IQItemProperties> {
public:
    STDMETHODIMP GetCount(LONG* pnCount) override
    {
        return Method([&] { Deref(pnCount) = static_cast<LONG>(m_Properties.size()); });
    }

    STDMETHODIMP GetName(LONG nIndex, BSTR* pstrName) override
    {
        return Method([&] { HandOut(At(nIndex).strName.c_str(), pstrName); });
    }

    STDMETHODIMP GetNamespace(LONG nIndex, BSTR* pstrNamespaceURI) override
    {
        return Method([&] { HandOut(At(nIndex).strNamespace.c_str(), pstrNamespaceURI); });
    }

    STDMETHODIMP GetValue(BSTR name, BSTR namespaceURI, VARIANT* pValue) override
    {
        return Method([&] {
            VariantInit(&Deref(pValue));
            SProperty* pProperty = Find(ToString(name), ToString(namespaceURI));
            return pProperty ? VariantCopy(pValue, &pProperty->value) : S_OK;
        });
    }

    STDMETHODIMP SetValue(BSTR name, BSTR namespaceURI, VARIANT value) override
    {
        return Method([&] {
            if (IsFaultAsked(CLSID_QItem, EFaultStage::Stream))
                ThrowComError(E_FAIL);
            SProperty property{ToString(name), ToString(namespaceURI), {}};
            // Scripts pass their variables by reference.
            ThrowIfFailed(VariantCopyInd(&property.value, &value));
            if (SProperty* pProperty = Find(property.strName, property.strNamespace))
                pProperty->value = property.value;
            else
                m_Properties.push_back(std::move(property));
        });
    }

private:
    struct SProperty {
        std::wstring strName;
        std::wstring strNamespace;
        _variant_t value;
    };

    const SProperty& At(LONG nIndex) const
    {
        if (static_cast<ULONG>(nIndex) >= m_Properties.size())
            ThrowComError(DISP_E_BADINDEX);
        return m_Properties[nIndex];
    }

    SProperty* Find(const std::wstring& strName, const std::wstring& strNamespace)
    {
        const auto it = std::ranges::find_if(m_Properties, [&](const SProperty& property) {
            return property.strName == strName && property.strNamespace == strNamespace;
        });
        return it != m_Properties.end() ? &*it : nullptr;
    }

    std::vector<SProperty> m_Properties;
};

} // namespace

CItem::CItem() : m_pProperties(CComObject<CProperties>::Create()) {}

STDMETHODIMP CItem::GetItemClass(BSTR* pItemClass)
{
    return Method([&] { HandOut(m_strClass, pItemClass); });
}

STDMETHODIMP CItem::SetItemClass(BSTR itemClass)
{
    return Method([&] { m_strClass = itemClass; });
}

STDMETHODIMP CItem::GetProperties(IQItemProperties** ppProperties)
{
    return m_pProperties->QueryInterface(IID_IQItemProperties, reinterpret_cast<void**>(ppProperties));
}
