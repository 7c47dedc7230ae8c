// The log sink that writes to the Application event log of Windows.
#pragma once

#include "foundation/KLogBase.h"
#include "platform/Handle.h"

class CKEventLog final : public CKLogBase {
public:
    void Init() override;
    void Log(int nLevel, const std::wstring& strText, bool bForce) override;
    bool IsDebuggingLevel() const override { return m_Config.nEventLevel >= EKLogLevel_Debug; }

private:
    void InitEventResources() const;
    void Deregister() { m_hSource.reset(); }

    COwned<HANDLE, DeregisterEventSource> m_hSource;
};
