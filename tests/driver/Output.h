// The driver's output: UTF-8 lines of a kind and fields "name=value", with tabs between them.
// In a value, control characters and the percent sign are written as %XX.
#pragma once

#include "tests/windows/support/TranscodeHost.h"

class CLine {
public:
    explicit CLine(std::string strKind) : m_strText(std::move(strKind)) {}

    CLine& Add(std::string_view strName, std::string_view strValue);
    CLine& Add(std::string_view strName, const std::wstring& strValue);
    CLine& Add(std::string_view strName, long long nValue);

    // Any thread may print.
    void Print() const;

private:
    std::string m_strText;
};

void PrintEvent(const STranscodeEvent& event);
void PrintProperty(const SItemProperty& property);
