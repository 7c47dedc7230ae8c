// Which vendor's codecs the machine has.
#pragma once

#include "platform/ComPtr.h"
#include "platform/CriticalSection.h"

#include <string>

inline constexpr wchar_t kVendorDicas[] = L"Dicas";
inline constexpr wchar_t kVendorAricent[] = L"Aricent";

struct SCodecVendorProbe {
    std::wstring strVendor;
    CComPtr<IUnknown> pWrapper; // keeps the probed encoder loaded for as long as the caller wants
};

// Aricent if the DMO Wrapper Filter loads the Emuzed MPEG-4 encoder, else Dicas, whether or not that set is installed.
// Empty if the wrapper cannot be asked; raises if it cannot be created.
SCodecVendorProbe ProbeCodecVendor();

// A string that threads may read and replace at the same time.
class CSharedString {
public:
    std::wstring Get() const
    {
        const std::scoped_lock lock(m_Lock);
        return m_strValue;
    }

    void Set(const std::wstring& strValue)
    {
        const std::scoped_lock lock(m_Lock);
        m_strValue = strValue;
    }

private:
    mutable CComAutoCriticalSection m_Lock;
    std::wstring m_strValue;
};

// The probe's answer when a file was last described through the Media Detector; empty until then.
extern CSharedString g_strCodecName;
