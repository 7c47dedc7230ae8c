#include "tests/windows/support/LogCapture.h"

#include "foundation/KFileUtilities.h"
#include "foundation/KLogConfig.h"
#include "foundation/KRegistry.h"
#include "tests/windows/support/Files.h"
#include "tests/windows/support/LogFile.h"
#include "tests/windows/support/PrivateRegistry.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

class CProcessLog : public testing::Environment {
public:
    void SetUp() override
    {
        m_strPath = m_Directory.emplace() / L"process.log";
        m_Registry.emplace(HKEY_CURRENT_USER);
        CKRegistry::SetValue(kLogSettingsKey, L"EventLogLevel", EKLogLevel_None);
        CKRegistry::SetValue(kLogSettingsKey, L"FileLogLevel", EKLogLevel_Debug);
        CKRegistry::SetValue(kLogSettingsKey, L"File", m_strPath);
        CKRegistry::SetValue(kLogSettingsKey, L"FileMaxSize", MAXDWORD);
    }

    void TearDown() override
    {
        m_Registry.reset();
        m_Directory.reset();
    }

    const std::wstring& GetPath() const { return m_strPath; }

private:
    std::optional<CScratchDirectory> m_Directory;
    std::optional<CPrivateRegistry> m_Registry;
    std::wstring m_strPath;
};

// The linker takes this file, and with it the environment, only into programs that use CLogCapture.
const auto* const g_pProcessLog = static_cast<CProcessLog*>(testing::AddGlobalTestEnvironment(new CProcessLog));

} // namespace

CLogCapture::CLogCapture() : m_nStart(static_cast<size_t>(CKFileUtilities::GetFileSize(g_pProcessLog->GetPath()))) {}

std::vector<std::wstring> CLogCapture::Lines(const std::wstring& strLevel) const
{
    std::vector<std::wstring> texts;
    for (const SLogLine& line : ReadLogFile(g_pProcessLog->GetPath(), m_nStart)) {
        if (strLevel.empty() || line.strLevel == strLevel)
            texts.push_back(line.strText);
    }
    return texts;
}

std::wstring CLogCapture::Text() const
{
    std::wstring strText;
    for (const std::wstring& strLine : Lines())
        strText += strLine + L"\n";
    return strText;
}
