// The characters that XML text writes as references.
#pragma once

#include <span>
#include <string>
#include <string_view>

struct SKXmlEntity {
    wchar_t chCharacter;
    std::wstring_view strReference;
};

class CKXmlEntityTable {
public:
    // The records must outlive the table. The first one that matches is used.
    constexpr explicit CKXmlEntityTable(std::span<const SKXmlEntity> entities) : m_Entities(entities) {}

    std::wstring EntityToRef(std::wstring_view strText) const;
    std::wstring RefToEntity(std::wstring_view strText) const;

private:
    std::span<const SKXmlEntity> m_Entities;
};

inline constexpr SKXmlEntity kXmlEntities[] = {
    {L'&', L"&amp;"}, {L'"', L"&quot;"}, {L'\'', L"&apos;"}, {L'<', L"&lt;"}, {L'>', L"&gt;"},
};
inline constexpr CKXmlEntityTable kDefaultEntityTable{kXmlEntities};
