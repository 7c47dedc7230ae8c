// What the log sinks have in common, and the rule that logging never throws.
#pragma once

#include "foundation/KLogConfig.h"

class CKLogBase {
public:
    CKLogBase() = default;
    CKLogBase(const CKLogBase&) = delete;
    CKLogBase& operator=(const CKLogBase&) = delete;

    virtual void Init() {}
    // A forced line is taken whatever the sink's level.
    virtual void Log(int nLevel, const std::wstring& strText, bool bForce) = 0;
    virtual void SetConfig(const CKLogConfig& config) { m_Config = config; }
    virtual bool IsDebuggingLevel() const = 0;

protected:
    ~CKLogBase() = default;

    CKLogConfig m_Config;
};

// Writes the exception that is being handled to the debugger output.
void ReportLoggingFailure(const wchar_t* pszOperation) noexcept;

// The body of an operation of the logger or of a sink: a failure goes to the debugger, never to the caller.
template <class Body>
void LoggingStep(const wchar_t* pszOperation, Body&& body) noexcept
{
    try {
        body();
    } catch (...) {
        ReportLoggingFailure(pszOperation);
    }
}
