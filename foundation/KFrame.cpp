#include "foundation/KFrame.h"

#include "foundation/KLogging.h"
#include "platform/WideString.h"

#include <cstring>
#include <exception>

std::wstring CKFrame::GetName() const
{
    return *m_pszClass ? std::wstring(m_pszClass) + L"::" + m_pszFunction : m_pszFunction;
}

void CKFrame::TraceEntry(const wchar_t* pszOverload) const
{
    CKLogging::Log(kLogDebug, L"%s%s%s%s\n", m_pszClass, *m_pszClass ? L"::" : L"", m_pszFunction, pszOverload);
}

CKException CKFrame::Error(const std::wstring& strText, int nCode, SKLine line) const
{
    return {strText, nCode, m_pszFile, line.nValue, GetName()};
}

CKException CKFrame::InvalidParameter(SKLine line) const
{
    return Error(CKException::GetInvalidParameterText(), EKError_InvalidParameter, line);
}

CKException CKFrame::ResultError(HRESULT hr, SKLine line) const
{
    return Error(CKException::FormatErrorMessage(hr), hr, line);
}

CKException CKFrame::Win32Error(DWORD nError, SKLine line) const
{
    return Error(CKException::FormatErrorMessage(static_cast<HRESULT>(nError)), HRESULT_FROM_WIN32(nError), line);
}

CKException CKFrame::ErrnoError(int nError, SKLine line) const
{
    const std::wstring strText = ToString(_wcserror(nError));
    return strText.empty() ? Error(L"Undefined error.", EKError_Undefined, line) : Error(strText, nError, line);
}

void CKFrame::AddTrace(CKException& exception, const std::wstring& strText, int nCode, SKLine line) const
{
    exception.AddTrace(strText, nCode, m_pszFile, line.nValue, GetName());
}

CKException CKFrame::Win32Failure(DWORD nError, const wchar_t* pszText, int nCode, SKLine line) const
{
    CKException exception = Win32Error(nError, line);
    AddTrace(exception, pszText, nCode, line);
    return exception;
}

void CKFrame::RethrowTraced(SKLine line) const
{
    try {
        throw;
    } catch (const _com_error& error) {
        CKException exception(error);
        AddTrace(exception, L"", EKError_StackTrace, line);
        throw CKException(exception);
    } catch (CKException& exception) {
        AddTrace(exception, CKException::GetStackTraceText(), EKError_StackTrace, line);
        throw;
    } catch (const std::exception& exception) {
        throw Error(L"std exception caught: " + FromMultiByte(exception.what()), EKError_StdException, line);
    } catch (const char* pszText) {
        throw Error(L"char* exception caught: " + FromMultiByte(pszText ? pszText : ""), EKError_NarrowString, line);
    } catch (const wchar_t* pszText) {
        throw Error(L"wchar_t* exception caught: " + ToString(pszText), EKError_WideString, line);
    } catch (...) {
        throw Error(L"Unhandled exception caught (Possibly caused by access violation)", EKError_Unhandled, line);
    }
}

void CKFrame::LogDropped(CKException& exception, const wchar_t* pszInfo)
{
    if (pszInfo)
        exception.AddParameter(L"Info", pszInfo);
    CKLogging::Log(kLogDebug, L"%s\n", exception.GetDescription().c_str());
}

void CKFrame::LogWarning(const CKException& exception, SKLine line) const
{
    CKLogging::Log(kLogWarning, L"Exception caught in %s (%s : %d)\n", GetName().c_str(), m_pszFile, line.nValue);
    CKLogging::Log(kLogWarning, L"%s\n", exception.GetDescription().c_str());
}

HRESULT CKFrame::ReportCaught(REFCLSID clsid, REFIID riid) noexcept
{
    // Only a lack of memory, while the record was made or is written, ends in another result.
    return ComCall([&]() -> HRESULT {
        try {
            throw;
        } catch (const CKException& exception) {
            return ReportComError(clsid, riid, exception.ToXML().c_str(), E_KLIB_EXCEPTION);
        }
    });
}
