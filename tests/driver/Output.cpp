#include "tests/driver/Output.h"

#include "platform/WideString.h"

#include <map>

namespace {

std::wstring ToText(const _variant_t& value)
{
    _variant_t text;
    ThrowIfFailed(VariantChangeTypeEx(&text, const_cast<_variant_t*>(&value), LOCALE_INVARIANT, 0, VT_BSTR));
    return ToString(text.bstrVal);
}

std::string GetTypeName(VARTYPE nType)
{
    const std::map<VARTYPE, std::string> names = {{VT_BSTR, "VT_BSTR"}, {VT_I4, "VT_I4"}, {VT_UI4, "VT_UI4"},
                                                  {VT_I8, "VT_I8"},     {VT_R8, "VT_R8"}, {VT_INT, "VT_INT"}};
    return names.contains(nType) ? names.at(nType) : std::to_string(nType);
}

} // namespace

CLine& CLine::Add(std::string_view strName, std::string_view strValue)
{
    m_strText.append("\t").append(strName).append("=");
    for (const char ch : strValue) {
        if (static_cast<unsigned char>(ch) < ' ' || ch == '%')
            m_strText += ToMultiByte(Format(L"%%%02X", ch));
        else
            m_strText += ch;
    }
    return *this;
}

CLine& CLine::Add(std::string_view strName, const std::wstring& strValue)
{
    return Add(strName, ToMultiByte(strValue, CP_UTF8));
}

CLine& CLine::Add(std::string_view strName, long long nValue)
{
    return Add(strName, std::to_string(nValue));
}

void CLine::Print() const
{
    static std::mutex s_Mutex;
    const std::lock_guard lock(s_Mutex);
    const std::string strLine = m_strText + '\n';
    DWORD nWritten = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), strLine.data(), static_cast<DWORD>(strLine.size()), &nWritten, nullptr);
}

void PrintEvent(const STranscodeEvent& event)
{
    CLine line("event");
    line.Add("name", event.GetName());
    for (const SItemProperty& property : event.properties)
        line.Add(ToMultiByte(property.strName, CP_UTF8), ToText(property.value));
    line.Print();
}

void PrintProperty(const SItemProperty& property)
{
    CLine("property")
        .Add("name", property.strName)
        .Add("namespace", property.strNamespace)
        .Add("type", GetTypeName(property.value.vt))
        .Add("value", ToText(property.value))
        .Print();
}
