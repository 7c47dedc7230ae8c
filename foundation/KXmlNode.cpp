#include "foundation/KXmlNode.h"

#include <utility>

CKXmlNode::CKXmlNode(std::wstring strName, std::wstring strValue, EKXmlNodeType nType)
    : m_strName(std::move(strName)), m_strValue(std::move(strValue)), m_nType(nType),
      m_pDocument(nType == EKXmlNodeType_Document ? this : nullptr)
{
}

std::vector<CKXmlNode*> CKXmlNode::GetChildren() const
{
    std::vector<CKXmlNode*> children;
    children.reserve(m_Children.size());
    for (const auto& pChild : m_Children)
        children.push_back(pChild.get());
    return children;
}

std::vector<CKXmlNode*> CKXmlNode::GetChildren(std::wstring_view strName) const
{
    std::vector<CKXmlNode*> children = GetChildren();
    std::erase_if(children, [&](const CKXmlNode* pChild) { return pChild->m_strName != strName; });
    return children;
}

void CKXmlNode::Close()
{
    m_Children.clear();
    m_Attributes.clear();
}

CKXmlNode* CKXmlNode::AppendChild(const std::wstring& strName, const std::wstring& strValue)
{
    auto pChild = NewChild();
    pChild->m_strName = strName;
    pChild->m_strValue = strValue;
    return m_Children.emplace_back(std::move(pChild)).get();
}

CKXmlNode* CKXmlNode::AppendChildNode(const CKXmlNode& source)
{
    auto pChild = NewChild();
    pChild->CopyContent(source);
    pChild->CopyChildren(source);
    return m_Children.emplace_back(std::move(pChild)).get();
}

void CKXmlNode::CopyNode(const CKXmlNode& source)
{
    Close();
    m_pDocument = source.m_pDocument;
    m_pParent = source.m_pParent;
    CopyContent(source);
}

void CKXmlNode::CopyBranch(const CKXmlNode& source)
{
    CopyNode(source);
    CopyChildren(source);
}

// A node that knows its place but is not yet among the children.
std::unique_ptr<CKXmlNode> CKXmlNode::NewChild()
{
    auto pChild = std::make_unique<CKXmlNode>();
    pChild->m_pParent = this;
    pChild->m_pDocument = m_pDocument;
    return pChild;
}

void CKXmlNode::CopyContent(const CKXmlNode& source)
{
    m_strName = source.m_strName;
    m_strValue = source.m_strValue;
    m_nType = source.m_nType;
    m_Attributes = source.m_Attributes;
}

void CKXmlNode::CopyChildren(const CKXmlNode& source)
{
    for (const auto& pChild : source.m_Children)
        AppendChildNode(*pChild);
}
