// The fault that the driver has the outside components make, one class at a time: their creation is refused here, by
// a class object that takes the class's place in this process; their connections and streams fail in the stand-ins,
// which read the request from the environment (standins/Fault.h).
#pragma once

#include "platform/ComPtr.h"

#include <string>
#include <vector>

class CFaults {
public:
    CFaults() = default;
    CFaults(const CFaults&) = delete;
    CFaults& operator=(const CFaults&) = delete;
    ~CFaults() { Clear(); }

    // CLASS create|connect|stream [PASSES], or nothing for no fault. PASSES creations or calls go through first.
    void Ask(const std::vector<std::wstring>& request);
    void Clear() noexcept;

    bool IsAsked() const noexcept { return !m_strRequest.empty(); }
    // Whether a creation was refused or a stand-in failed since the fault was asked for.
    bool WasMet() const;

private:
    std::wstring m_strRequest;
    CComPtr<IClassFactory> m_pRefusing;
    DWORD m_nCookie = 0;
};
