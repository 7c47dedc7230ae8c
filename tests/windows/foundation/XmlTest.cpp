#include "foundation/KXmlNode.h"

#include <gmock/gmock.h>

#include <random>

namespace {

std::wstring Reread(const wchar_t* pszText, CKXmlParseInfo& info)
{
    CKXmlNode node;
    node.Load(pszText, info);
    return node.GetXML({.bIndent = false});
}

TEST(Xml, KeepsWhatItReadAndReportsTheFirstError)
{
    const struct {
        const wchar_t* pszText;
        const wchar_t* pszTree;
        int nError = 0;
        const wchar_t* pszError = L"";
    } cases[] = {
        {L"  <a>one<b/>two</a>", L"<a><b/>one</a>"},
        {L"<a>  <b></b>two</ a >", L"<a><b/>two</a>"},
        {L"<a x='1' y=2 z = \"&quot;>\" w >", L"<a x=\"1\" y=\"2\" z=\"&quot;&gt;\" w=\"\" />"},
        {L"<a>&lt;&amp;lt;&#65;</a>", L"<a>&lt;&amp;lt;&amp;#65;</a>"},
        {L"<?xml v='1'?> <!--x--><a><!-- <c> --><![cdata[<&]]><?pi?></a>", L"<a><!-- <c> --><![CDATA[<&]]></a>"},
        {L"<a><b>open", L"<a><b>open</b></a>"},
        {L"<a><!-- <b/></a>", L"<a/>"},
        {L"<a><b/ ><c/></a>", L"<a><b/></a>", 1, L"Element must be closed."},
        {L"<a>x</a", L"<a>x</a>", 2, L"it must be closed with </a>"},
        {L"<a><b></c><d></e></a>", L"<a><b/><d/></a>", 3, L"'<b> ... </c>' is not wel-formed."},
        {L"<a x>", L"<a/>", 4, L"<a> attribute has error "},
    };
    for (const auto& row : cases) {
        CKXmlParseInfo info;
        EXPECT_EQ(Reread(row.pszText, info), row.pszTree);
        EXPECT_EQ(info.nErrorCode, row.nError) << row.pszText;
        EXPECT_EQ(info.strErrorText, row.pszError);
    }
}

TEST(Xml, TrimsEscapesAndToleratesOnRequest)
{
    CKXmlParseInfo info;
    info.bTrim = true;
    info.chEscape = L'^';
    info.bTolerateEndTags = true;
    EXPECT_EQ(Reread(L"<a x=' it^'s '> 1^<2^^ </wrong><b/></a>", info), L"<a x=\"it&apos;s\" ><b/>1&lt;2^</a>");
    EXPECT_FALSE(info.bErrorSet);
}

TEST(Xml, ADocumentCollectsWhatPrecedesItsElementAndCopiesAreDeep)
{
    CKXmlNode copy;
    {
        CKXmlNode document(L"", L"", EKXmlNodeType_Document);
        CKXmlParseInfo info;
        EXPECT_STREQ(document.AppendChild(L"")->Load(L"<?xml v='1' ?><!--c--><a k='v'>t<b>u</b></a>rest", info),
                     L"rest");
        copy.CopyBranch(document);
    }
    EXPECT_EQ(copy.GetXML(), L"\r\n\r\n<a k=\"v\" >\r\n\t<b>u</b>\r\n\tt\r\n</a>\r\n<?xml v=\"1\" ?>\r\n<!--c-->");
}

TEST(Xml, RefusesNestingThatWouldExhaustTheStack)
{
    std::wstring strText;
    for (int i = 0; i < 500'000; ++i)
        strText += L"<a>";
    CKXmlNode root;
    CKXmlParseInfo info;

    EXPECT_EQ(root.Load(strText.c_str(), info), nullptr);
    EXPECT_EQ(info.nErrorCode, EKXmlError_NestedTooDeeply);
    EXPECT_EQ(info.pszErrorPosition - strText.c_str(), 3 * CKXmlNode::kMaxNesting);
}

TEST(Xml, EndsWithinAnyText)
{
    constexpr const wchar_t* kPieces[] = {L"<", L">",  L"</", L"/",    L"a",   L" ",         L"=",   L"'",   L"\"",
                                          L"^", L"<?", L"?>", L"<!--", L"-->", L"<![CDATA[", L"]]>", L"<a>", L"&am"};
    std::mt19937 random(1);
    for (int nRound = 0; nRound < 20'000; ++nRound) {
        std::wstring strText;
        for (auto nPieces = random() % 12; nPieces > 0; --nPieces)
            strText += kPieces[random() % std::size(kPieces)];
        const size_t nLength = strText.size();
        // What lies behind the terminator shows up in the tree if it is ever read.
        strText += L'\0';
        strText += L"#'\"?>--><![CDATA[#]]></a>";

        CKXmlNode document(L"", L"", EKXmlNodeType_Document);
        CKXmlParseInfo info;
        info.chEscape = nRound % 2 ? L'^' : 0;
        info.bTolerateEndTags = nRound % 3 == 0;
        ASSERT_LE(document.AppendChild(L"")->Load(strText.c_str(), info), strText.c_str() + nLength) << strText.c_str();
        ASSERT_EQ(document.GetXML().find(L'#'), std::wstring::npos) << strText.c_str();
    }
}

} // namespace
