#include "qtranscoder/QAnnouncement.h"

#include <objbase.h>

namespace {

constexpr DWORD kPatienceMs = 10000;
constexpr DWORD kStepMs = 5;

// COM's logical thread, which follows a chain of calls through apartments, as a number that is never 0.
DWORD GetCallChain()
{
    GUID id{};
    return (SUCCEEDED(CoGetCurrentLogicalThreadId(&id)) ? id.Data1 : GetCurrentThreadId()) | 1;
}

} // namespace

CQAnnouncement::CScope::CScope(CQAnnouncement& announcement) : m_Announcement(announcement)
{
    DWORD nExpected = kNone;
    m_bOutermost = announcement.m_nCallChain.compare_exchange_strong(nExpected, GetCallChain());
}

CQAnnouncement::CScope::~CScope()
{
    if (m_bOutermost)
        m_Announcement.m_nCallChain = kNone;
}

void CQAnnouncement::NoteJobThread()
{
    m_nJobChain = GetCallChain();
}

bool CQAnnouncement::IsFromListener() const
{
    const DWORD nSender = m_nCallChain;
    if (nSender == kNone)
        return false;
    const DWORD nCaller = GetCallChain();
    return nCaller == nSender || nCaller == m_nJobChain;
}

void CQAnnouncement::AwaitEnd() const
{
    const DWORD nStart = GetTickCount();
    while (m_nCallChain != kNone && GetTickCount() - nStart < kPatienceMs)
        Sleep(kStepMs);
}
