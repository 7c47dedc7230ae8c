#include "platform/RegistryScript.h"

#include "platform/ComModule.h"
#include "platform/WideString.h"

namespace {

constexpr std::wstring_view kSpace = L" \t\r\n";

void Require(bool bWellFormed)
{
    if (!bWellFormed)
        ThrowComError(DISP_E_EXCEPTION);
}

} // namespace

class CRegistryScript::CParser {
public:
    CParser(std::wstring_view strScript, const CReplacements& replacements)
        : m_strRest(strScript), m_Replacements(replacements)
    {
    }

    std::vector<SKey> Parse()
    {
        Require(Accept(L"HKCR") && Accept(L"{"));
        while (!Accept(L"}"))
            ParseKey(nullptr);
        Require(Peek().empty());
        return std::move(m_Keys);
    }

private:
    void ParseKey(const CClassesKey* pParent)
    {
        ERemoval eRemoval = ERemoval::WhenEmpty;
        if (Accept(L"NoRemove"))
            eRemoval = ERemoval::Never;
        else if (Accept(L"ForceRemove"))
            eRemoval = ERemoval::Whole;

        const std::wstring strName = TakeText();
        Require(!strName.empty());
        const CClassesKey key = pParent ? *pParent / strName : CClassesKey(strName);
        const size_t nKey = m_Keys.size();
        m_Keys.push_back({key, eRemoval, {}});

        if (Peek() == L"=")
            ParseValue(m_Keys[nKey], L"");
        if (!Accept(L"{"))
            return;
        while (!Accept(L"}")) {
            if (Accept(L"val"))
                ParseValue(m_Keys[nKey], TakeText());
            else
                ParseKey(&key);
        }
    }

    void ParseValue(SKey& key, const std::wstring& strName)
    {
        Require(Accept(L"=") && Accept(L"s"));
        key.values[strName] = TakeText();
    }

    // The next word, or the next quoted text with its quotes. Empty at the end.
    std::wstring_view Peek()
    {
        m_strRest.remove_prefix(std::min(m_strRest.find_first_not_of(kSpace), m_strRest.size()));
        if (!m_strRest.starts_with(L'\''))
            return m_strRest.substr(0, m_strRest.find_first_of(kSpace));
        const size_t nClose = m_strRest.find(L'\'', 1);
        Require(nClose != std::wstring_view::npos);
        return m_strRest.substr(0, nClose + 1);
    }

    bool Accept(std::wstring_view strWord)
    {
        if (Peek() != strWord)
            return false;
        m_strRest.remove_prefix(strWord.size());
        return true;
    }

    std::wstring TakeText()
    {
        const std::wstring_view strToken = Peek();
        Require(!strToken.empty());
        m_strRest.remove_prefix(strToken.size());
        return Expand(strToken.starts_with(L'\'') ? strToken.substr(1, strToken.size() - 2) : strToken);
    }

    // What is put in is not read again, so a path may hold quotes and percent signs.
    std::wstring Expand(std::wstring_view strText) const
    {
        const size_t nOpen = strText.find(L'%');
        if (nOpen == std::wstring_view::npos)
            return std::wstring(strText);
        const size_t nClose = strText.find(L'%', nOpen + 1);
        const auto replacement = m_Replacements.find(strText.substr(nOpen + 1, nClose - nOpen - 1));
        Require(nClose != std::wstring_view::npos && replacement != m_Replacements.end());
        return std::wstring(strText.substr(0, nOpen)) + replacement->second + Expand(strText.substr(nClose + 1));
    }

    std::wstring_view m_strRest;
    const CReplacements& m_Replacements;
    std::vector<SKey> m_Keys;
};

CRegistryScript::CRegistryScript(std::wstring_view strScript, const CReplacements& replacements)
    : m_Keys(CParser(strScript, replacements).Parse())
{
}

CRegistryScript CRegistryScript::FromResource(int nResource, const CReplacements& replacements)
{
    const HMODULE hModule = GetThisModule();
    const HRSRC hResource = FindResourceW(hModule, MAKEINTRESOURCEW(nResource), L"REGISTRY");
    const HGLOBAL hData = hResource ? LoadResource(hModule, hResource) : nullptr;
    if (!hData)
        ThrowComError(HRESULT_FROM_WIN32(GetLastError()));
    const std::string_view strText(static_cast<const char*>(LockResource(hData)), SizeofResource(hModule, hResource));
    return {FromMultiByte(strText), replacements};
}

void CRegistryScript::Register() const
{
    for (const auto& [key, eRemoval, values] : m_Keys) {
        if (eRemoval == ERemoval::Whole)
            key.Delete();
        key.Create();
        for (const auto& [strName, strValue] : values)
            key.SetString(strName.c_str(), strValue);
    }
}

void CRegistryScript::Unregister() const
{
    for (auto it = m_Keys.rbegin(); it != m_Keys.rend(); ++it) {
        if (it->eRemoval == ERemoval::Whole || (it->eRemoval == ERemoval::WhenEmpty && !it->key.HasSubkeys()))
            it->key.Delete();
    }
}
