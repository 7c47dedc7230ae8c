#include "foundation/KXmlNode.h"

namespace {

std::wstring Encode(const std::wstring& strText, const CKXmlWriteOptions& options)
{
    return options.bEncodeEntities && options.pEntities ? options.pEntities->EntityToRef(strText) : strText;
}

std::wstring LineBreak(const CKXmlWriteOptions& options)
{
    return options.bIndent ? L"\r\n" + std::wstring(options.nDepth, L'\t') : L"";
}

std::wstring NameAndAttributes(const CKXmlNode& node, const CKXmlWriteOptions& options)
{
    std::wstring strXML = node.GetName() + (node.GetAttributes().empty() ? L"" : L" ");
    for (const CKXmlAttribute& attribute : node.GetAttributes())
        strXML += attribute.GetXML(options);
    return strXML;
}

std::wstring Children(const CKXmlNode& node, const CKXmlWriteOptions& options)
{
    std::wstring strXML;
    for (const CKXmlNode* pChild : node.GetChildren())
        strXML += pChild->GetXML(options);
    return strXML;
}

// An element with children has its own text on a line after them.
std::wstring Content(const CKXmlNode& node, const CKXmlWriteOptions& options)
{
    if (node.GetChildren().empty())
        return Encode(node.GetValue(), options);

    CKXmlWriteOptions inner = options;
    ++inner.nDepth;
    std::wstring strXML = Children(node, inner);
    if (!node.GetValue().empty())
        strXML += LineBreak(inner) + Encode(node.GetValue(), options);
    return strXML + LineBreak(options);
}

std::wstring Element(const CKXmlNode& node, const CKXmlWriteOptions& options)
{
    const std::wstring strStart = L"<" + NameAndAttributes(node, options);
    if (node.GetChildren().empty() && node.GetValue().empty())
        return strStart + L"/>";
    return strStart + L">" + Content(node, options) + L"</" + node.GetName() + L">";
}

} // namespace

std::wstring CKXmlAttribute::GetXML(const CKXmlWriteOptions& options) const
{
    return strName + L"=" + options.chQuote + Encode(strValue, options) + options.chQuote + L" ";
}

std::wstring CKXmlNode::GetXML(const CKXmlWriteOptions& options) const
{
    const std::wstring strBreak = LineBreak(options);
    switch (m_nType) {
    case EKXmlNodeType_Document:
        return strBreak + Children(*this, options);
    case EKXmlNodeType_Instruction:
        return strBreak + L"<?" + NameAndAttributes(*this, options) + L"?>";
    case EKXmlNodeType_Comment:
        return strBreak + L"<!--" + m_strValue + L"-->";
    case EKXmlNodeType_CData:
        return strBreak + L"<![CDATA[" + m_strValue + L"]]>";
    default:
        return strBreak + Element(*this, options);
    }
}
