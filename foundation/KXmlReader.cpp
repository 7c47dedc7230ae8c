#include "foundation/KXmlNode.h"
#include "platform/WideString.h"

#include <cwctype>

namespace {

// The nodes that are read in one piece, up to their terminator.
struct SSpecialNode {
    std::wstring_view strOpening;
    std::wstring_view strTerminator;
    EKXmlNodeType nType;
    const wchar_t* pszName;
};

constexpr SSpecialNode kSpecialNodes[] = {
    {L"<?", L"?>", EKXmlNodeType_Instruction, L""},
    {L"<!--", L"-->", EKXmlNodeType_Comment, L"#COMMENT"},
    {L"<![CDATA[", L"]]>", EKXmlNodeType_CData, L"#CDATA"},
};

std::wstring_view Trim(std::wstring_view strText)
{
    while (!strText.empty() && std::iswspace(strText.front()))
        strText.remove_prefix(1);
    while (!strText.empty() && std::iswspace(strText.back()))
        strText.remove_suffix(1);
    return strText;
}

} // namespace

// Consumes a view of the text from the front, and so cannot read past its end.
class CKXmlReader {
public:
    CKXmlReader(std::wstring_view strText, CKXmlParseInfo& info) : m_strRest(strText), m_Info(info) {}

    const wchar_t* GetPosition() const { return m_strRest.data(); }

    // False when reading cannot go on. The node stays as it is when an end tag or a comment comes first.
    bool ReadNode(CKXmlNode& node, int nDepth)
    {
        for (TakeUntil(L"<"); !m_strRest.empty(); TakeUntil(L"<")) {
            if (m_strRest.starts_with(L"</"))
                return true;
            const SSpecialNode* pSpecial = SkipSpecialOpening();
            if (!pSpecial)
                return ReadElement(node, nDepth);
            if (!ReadSpecial(node, *pSpecial))
                return true;
        }
        return false;
    }

private:
    const SSpecialNode* SkipSpecialOpening()
    {
        for (const SSpecialNode& special : kSpecialNodes) {
            if (EqualsNoCase(m_strRest.substr(0, special.strOpening.size()), special.strOpening)) {
                Take(special.strOpening.size());
                return &special;
            }
        }
        return nullptr;
    }

    // Returns whether the node's own element is still to be looked for.
    bool ReadSpecial(const CKXmlNode& node, const SSpecialNode& special)
    {
        const std::wstring_view strContent = Take(m_strRest.find(special.strTerminator));
        if (!Skip(special.strTerminator))
            return false;

        const bool bInstruction = special.nType == EKXmlNodeType_Instruction;
        CKXmlNode* pOwner = node.m_pParent && !bInstruction ? node.m_pParent : node.m_pDocument;
        if (!pOwner)
            return true;

        CKXmlNode& added = *pOwner->AppendChild(special.pszName);
        added.m_nType = special.nType;
        if (bInstruction)
            CKXmlReader(strContent, m_Info).ReadInstruction(added);
        else
            added.m_strValue = strContent;
        return pOwner->m_nType == EKXmlNodeType_Document;
    }

    void ReadInstruction(CKXmlNode& node)
    {
        node.m_strName = TakeUntil(L" ?>");
        while (!AtEndOfAttributes() && !m_strRest.empty()) {
            if (!ReadAttribute(node))
                return;
        }
    }

    bool ReadElement(CKXmlNode& node, int nDepth)
    {
        if (nDepth >= CKXmlNode::kMaxNesting)
            return Fail(EKXmlError_NestedTooDeeply, L"Elements are nested too deeply.");

        Skip(L"<");
        if (const std::wstring_view strName = TakeUntil(L" />\t\r\n"); !strName.empty())
            node.m_strName = strName;
        while (!AtEndOfAttributes()) {
            if (!ReadAttribute(node))
                return false;
        }
        if (Skip(L">"))
            return ReadContent(node, nDepth);
        return Skip(L"/>") || Fail(EKXmlError_ElementNotClosed, L"Element must be closed.");
    }

    bool AtEndOfAttributes()
    {
        SkipSpace();
        return m_strRest.starts_with(L'>') || m_strRest.starts_with(L'/');
    }

    bool ReadAttribute(CKXmlNode& node)
    {
        const size_t nNameLength = m_strRest.find_first_of(L" =");
        if (nNameLength == std::wstring_view::npos)
            return Fail(EKXmlError_Attribute, Format(L"<%s> attribute has error ", node.m_strName.c_str()));

        CKXmlAttribute& attribute = node.m_Attributes.emplace_back();
        attribute.strName = Take(nNameLength);
        SkipSpace();
        if (Skip(L"=")) {
            SkipSpace();
            Store(TakeAttributeValue(), attribute.strValue);
        }
        return true;
    }

    std::wstring_view TakeAttributeValue()
    {
        for (const std::wstring_view strQuote : {L"\"", L"'"}) {
            if (Skip(strQuote)) {
                const std::wstring_view strValue = TakeUntilUnescaped(strQuote);
                Skip(strQuote);
                return strValue;
            }
        }
        return TakeUntilUnescaped(L" >");
    }

    bool ReadContent(CKXmlNode& node, int nDepth)
    {
        // The element's text is its first run that is not blank, else its last run.
        bool bBlank = Trim(node.m_strValue).empty();
        while (true) {
            if (bBlank && Store(TakeUntilUnescaped(L"<"), node.m_strValue))
                bBlank = Trim(node.m_strValue).empty();
            if (m_strRest.empty())
                return true;
            if (Skip(L"</")) {
                if (ReadEndTag(node))
                    return true;
            } else if (!ReadChild(node, nDepth + 1)) {
                return false;
            }
        }
    }

    bool ReadChild(CKXmlNode& parent, int nDepth)
    {
        auto pChild = parent.NewChild();
        pChild->m_nType = parent.m_nType;
        const bool bGoOn = ReadNode(*pChild, nDepth);
        if (!pChild->m_strName.empty())
            parent.m_Children.push_back(std::move(pChild));
        return bGoOn;
    }

    // Returns whether the tag ends the element.
    bool ReadEndTag(const CKXmlNode& node)
    {
        const wchar_t* pszExpected = node.m_strName.c_str();
        SkipSpace();
        const size_t nNameLength = m_strRest.find_first_of(L" >");
        if (nNameLength == std::wstring_view::npos) {
            Fail(EKXmlError_EndTagNotClosed, Format(L"it must be closed with </%s>", pszExpected));
            return true;
        }

        const std::wstring strName(Take(nNameLength));
        const bool bMatches = strName == node.m_strName;
        if (!bMatches && !m_Info.bTolerateEndTags) {
            Fail(EKXmlError_EndTagMismatch,
                 Format(L"'<%s> ... </%s>' is not wel-formed.", pszExpected, strName.c_str()));
        }
        TakeUntil(L">");
        Skip(L">");
        return bMatches || !m_Info.bTolerateEndTags;
    }

    // An empty range leaves the destination as it is; returns whether there was anything to store.
    bool Store(std::wstring_view strRange, std::wstring& strDestination) const
    {
        if (m_Info.bTrim)
            strRange = Trim(strRange);
        if (strRange.empty())
            return false;

        std::wstring strText;
        bool bEscaped = false;
        for (const wchar_t ch : strRange) {
            bEscaped = !bEscaped && ch == m_Info.chEscape;
            if (!bEscaped)
                strText += ch;
        }
        strDestination = m_Info.bDecodeEntities && m_Info.pEntities ? m_Info.pEntities->RefToEntity(strText) : strText;
        return true;
    }

    bool Fail(EKXmlError nCode, const std::wstring& strText)
    {
        if (!m_Info.bErrorSet) {
            m_Info.bErrorSet = true;
            m_Info.pszErrorPosition = GetPosition();
            m_Info.nErrorCode = nCode;
            m_Info.strErrorText = strText;
        }
        return false;
    }

    // Takes all that is left when there is less than asked for.
    std::wstring_view Take(size_t nLength)
    {
        const std::wstring_view strTaken = m_strRest.substr(0, nLength);
        m_strRest.remove_prefix(strTaken.size());
        return strTaken;
    }

    std::wstring_view TakeUntil(std::wstring_view strStops) { return Take(m_strRest.find_first_of(strStops)); }

    std::wstring_view TakeUntilUnescaped(std::wstring_view strStops)
    {
        size_t nLength = 0;
        while (nLength < m_strRest.size() && strStops.find(m_strRest[nLength]) == std::wstring_view::npos)
            nLength += m_strRest[nLength] == m_Info.chEscape ? 2 : 1;
        return Take(nLength);
    }

    bool Skip(std::wstring_view strExpected)
    {
        const bool bThere = m_strRest.starts_with(strExpected);
        if (bThere)
            Take(strExpected.size());
        return bThere;
    }

    void SkipSpace() { Take(m_strRest.find_first_not_of(L"\t\n\v\f\r ")); }

    std::wstring_view m_strRest;
    CKXmlParseInfo& m_Info;
};

const wchar_t* CKXmlNode::Load(const wchar_t* pszText, CKXmlParseInfo& info)
{
    Close();
    CKXmlReader reader(pszText ? pszText : L"", info);
    return reader.ReadNode(*this, 0) ? reader.GetPosition() : nullptr;
}
