// The small XML tree that holds error records. It knows nothing of namespaces, DTDs or numeric references.
#pragma once

#include "foundation/KXmlEntityTable.h"

#include <memory>
#include <string>
#include <vector>

enum EKXmlNodeType : int {
    EKXmlNodeType_Element = 0,
    EKXmlNodeType_Instruction = 1,
    EKXmlNodeType_Comment = 2,
    EKXmlNodeType_CData = 3,
    EKXmlNodeType_Document = 4,
};

enum EKXmlError : int {
    EKXmlError_None = 0,
    EKXmlError_ElementNotClosed = 1,
    EKXmlError_EndTagNotClosed = 2,
    EKXmlError_EndTagMismatch = 3,
    EKXmlError_Attribute = 4,
    EKXmlError_NestedTooDeeply = 5,
};

// The reader's options, and the first error that it met.
struct CKXmlParseInfo {
    bool bTrim = false;
    bool bDecodeEntities = true;
    const CKXmlEntityTable* pEntities = &kDefaultEntityTable;
    wchar_t chEscape = 0;          // makes the next character literal; 0 for none
    bool bTolerateEndTags = false; // skips a mismatched end tag, which otherwise ends the element

    bool bErrorSet = false;
    const wchar_t* pszErrorPosition = nullptr;
    EKXmlError nErrorCode = EKXmlError_None;
    std::wstring strErrorText;
};

// The writer's options.
struct CKXmlWriteOptions {
    bool bIndent = true;
    bool bEncodeEntities = true;
    wchar_t chQuote = L'"';
    const CKXmlEntityTable* pEntities = &kDefaultEntityTable;
    int nDepth = 0; // the tabs before the node that is written, when indenting
};

struct CKXmlAttribute {
    std::wstring strName;
    std::wstring strValue;

    std::wstring GetXML(const CKXmlWriteOptions& options = {}) const;
};

class CKXmlNode {
public:
    // The reader goes no deeper, so that no text can exhaust the stack of whoever reads, copies or frees the tree.
    static constexpr int kMaxNesting = 128;

    CKXmlNode() = default;
    CKXmlNode(std::wstring strName, std::wstring strValue, EKXmlNodeType nType = EKXmlNodeType_Element);
    CKXmlNode(const CKXmlNode&) = delete;
    CKXmlNode& operator=(const CKXmlNode&) = delete;

    const std::wstring& GetName() const { return m_strName; }
    const std::wstring& GetValue() const { return m_strValue; }
    EKXmlNodeType GetType() const { return m_nType; }
    const std::vector<CKXmlAttribute>& GetAttributes() const { return m_Attributes; }
    std::vector<CKXmlNode*> GetChildren() const;
    std::vector<CKXmlNode*> GetChildren(std::wstring_view strName) const;

    // Deletes the children and the attributes; the rest stays.
    void Close();
    // Both return the new child. A document's descendants know it as their document.
    CKXmlNode* AppendChild(const std::wstring& strName, const std::wstring& strValue = {});
    CKXmlNode* AppendChildNode(const CKXmlNode& source);
    // Become a copy of the source, without its children and with them.
    void CopyNode(const CKXmlNode& source);
    void CopyBranch(const CKXmlNode& source);

    // Reads one element into this node. Returns the position after it, or null where reading cannot go on; whatever
    // was read by then stays.
    const wchar_t* Load(const wchar_t* pszText, CKXmlParseInfo& info);
    std::wstring GetXML(const CKXmlWriteOptions& options = {}) const;

private:
    friend class CKXmlReader;

    std::unique_ptr<CKXmlNode> NewChild();
    void CopyContent(const CKXmlNode& source);
    void CopyChildren(const CKXmlNode& source);

    std::wstring m_strName;
    std::wstring m_strValue;
    CKXmlNode* m_pParent = nullptr;
    std::vector<std::unique_ptr<CKXmlNode>> m_Children;
    std::vector<CKXmlAttribute> m_Attributes;
    EKXmlNodeType m_nType = EKXmlNodeType_Element;
    CKXmlNode* m_pDocument = nullptr;
};
