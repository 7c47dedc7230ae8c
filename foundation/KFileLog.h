// The log sink that appends to a text file of limited size, which several processes may share.
#pragma once

#include "foundation/KLock.h"
#include "foundation/KLogBase.h"

class CKFileLog final : public CKLogBase {
public:
    void Init() override;
    void Log(int nLevel, const std::wstring& strText, bool bForce) override;
    void SetConfig(const CKLogConfig& config) override;
    bool IsDebuggingLevel() const override { return m_Config.nFileLevel >= EKLogLevel_Debug; }

private:
    CKMutexLock m_FileLock;
};
