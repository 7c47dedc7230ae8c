#include "qtranscoder/QMediaItem.h"

#include "foundation/KCOMUtilities.h"
#include "platform/WideString.h"

CQMediaItem CQMediaItem::Create()
{
    return CQMediaItem(CKCOMUtils::CreateObject(CLSID_QItem, L"VUdovoZed::QItem", CLSCTX_ALL).As<IQItem>());
}

void CQMediaItem::SetClass(const wchar_t* pszClass) const
{
    m_pItem.Check(m_pItem->SetItemClass(_bstr_t(pszClass)));
}

void CQMediaItem::SetValue(const wchar_t* pszName, const wchar_t* pszNamespace, const _variant_t& varValue) const
{
    const auto pProperties = m_pItem.Read(&IQItem::GetProperties);
    pProperties.Check(pProperties->SetValue(_bstr_t(pszName), _bstr_t(pszNamespace), varValue));
}

std::wstring CQMediaItem::GetText(const wchar_t* pszName, const wchar_t* pszNamespace) const
{
    const auto pProperties = m_pItem.Read(&IQItem::GetProperties);
    _variant_t varValue;
    pProperties.Check(pProperties->GetValue(_bstr_t(pszName), _bstr_t(pszNamespace), &varValue));
    varValue.ChangeType(VT_BSTR);
    return ToString(varValue.bstrVal);
}
