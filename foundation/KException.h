// The one exception type of the system: an error record that gains an entry in every function that it passes.
#pragma once

#include "platform/ComError.h"

#include <memory>
#include <string>

class CKXmlNode;

// What a COM method returns when it ended in a CKException; the error description is then the record's XML.
inline constexpr HRESULT E_KLIB_EXCEPTION = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x5D53);

// The library's own error codes. A failed HRESULT is used as a code as it stands.
enum EKError : int {
    EKError_Unhandled = 1001,
    EKError_StdException = 1002,
    EKError_NarrowString = 1003,
    EKError_WideString = 1004,
    EKError_StackTrace = 1005,
    EKError_Undefined = 1006,
    EKError_InvalidParameter = 1010,
    EKError_NotInitialized = 1013,
    EKError_OpenFile = 1016,
    EKError_CreateDirectory = 2001,
    EKError_TimeConversion = 2002,
    EKError_InvalidStringFormat = 2003,
    EKError_OpenRegistryKey = 2004,
    EKError_FileNotOpen = 2006,
    EKError_ArrayNotLocked = 2007,
    EKError_MoveFile = 2008,
    EKError_LockMismatch = 2011,
    EKError_DeleteFile = 2012,
    EKError_ReadRegistryValue = 2014,
    EKError_WriteRegistryValue = 2015,
};

// What CKException::ToString includes.
enum EKDescribe : int {
    EKDescribe_AllEntries = 1, // else only the newest that has a text
    EKDescribe_StackTrace = 2,
    EKDescribe_ErrorCodes = 4,
};

class CKException {
public:
    CKException(const std::wstring& strDescription, int nCode, const std::wstring& strFile, int nLine,
                const std::wstring& strFunction);
    // The record that a COM method of ours reported, or one entry for any other failed call.
    explicit CKException(const _com_error& error);
    CKException(const CKException& other);
    CKException& operator=(const CKException&) = delete;
    virtual ~CKException();

    void AddEntry(const std::wstring& strDescription, int nCode);
    void AddTrace(const std::wstring& strDescription, int nCode, const std::wstring& strFile, int nLine,
                  const std::wstring& strFunction);
    // Parameters go to the newest entry that is not a trace entry.
    void AddParameter(const std::wstring& strName, const std::wstring& strValue);
    void AddParameter(const std::wstring& strName, int nValue, bool bHex = false);
    // The same within a throw expression: throw frame.Win32Error().With(L"File", strPath).
    [[nodiscard]] CKException With(const std::wstring& strName, const std::wstring& strValue) const;
    void Append(const CKException& other);
    void FromXML(const std::wstring& strXML);

    CKXmlNode* GetLastErrorEntry(bool bSkipTrace) const;
    static int GetErrorCode(const CKXmlNode* pEntry);
    HRESULT GetHResult() const;
    // Texts for people, newest entry first. ToString and GetDescription double every "%".
    std::wstring ToString(int nFlags) const;
    std::wstring GetStackTrace() const;
    std::wstring GetDescription() const;
    std::wstring ToXML() const;

    // The system's text for a Win32 error or an HRESULT; language 0 is the user's own.
    static std::wstring FormatErrorMessage(HRESULT nError, LANGID nLanguage = 0);
    static const wchar_t* GetInvalidParameterText() { return L"Invalid function parameter."; }
    static const wchar_t* GetStackTraceText() { return L"Stacktrace."; }

private:
    std::unique_ptr<CKXmlNode> m_pRoot;
};
