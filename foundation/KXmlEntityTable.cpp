#include "foundation/KXmlEntityTable.h"

#include <algorithm>

std::wstring CKXmlEntityTable::EntityToRef(std::wstring_view strText) const
{
    std::wstring strEncoded;
    for (const wchar_t ch : strText) {
        const auto it = std::find_if(m_Entities.begin(), m_Entities.end(),
                                     [&](const SKXmlEntity& entity) { return entity.chCharacter == ch; });
        if (it == m_Entities.end())
            strEncoded += ch;
        else
            strEncoded += it->strReference;
    }
    return strEncoded;
}

std::wstring CKXmlEntityTable::RefToEntity(std::wstring_view strText) const
{
    std::wstring strDecoded;
    while (!strText.empty()) {
        const auto it = std::find_if(m_Entities.begin(), m_Entities.end(), [&](const SKXmlEntity& entity) {
            return strText.starts_with(entity.strReference);
        });
        const bool bFound = it != m_Entities.end();
        strDecoded += bFound ? it->chCharacter : strText.front();
        strText.remove_prefix(bFound ? it->strReference.size() : 1);
    }
    return strDecoded;
}
