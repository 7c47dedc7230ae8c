// A media item of the item component, as events and file descriptions fill it.
#pragma once

#include "QTranscoder.h"
#include "platform/ComPtr.h"

#include <string>

class CQMediaItem {
public:
    // A new item without class or properties.
    static CQMediaItem Create();

    explicit CQMediaItem(CComPtr<IQItem> pItem) : m_pItem(std::move(pItem)) {}

    const CComPtr<IQItem>& Get() const noexcept { return m_pItem; }

    void SetClass(const wchar_t* pszClass) const;

    // The value keeps its type: a long is VT_I4, an int VT_INT, a ULONG VT_UI4, a LONGLONG VT_I8.
    void SetValue(const wchar_t* pszName, const wchar_t* pszNamespace, const _variant_t& varValue) const;

    std::wstring GetText(const wchar_t* pszName, const wchar_t* pszNamespace) const;

private:
    CComPtr<IQItem> m_pItem;
};
