#include "qtranscoder/QAnnouncement.h"

#include <objbase.h>

namespace {

constexpr DWORD kPatienceMs = 10000;
constexpr DWORD kStepMs = 5;

// The logical thread of the current call, or, where COM cannot tell, one that stands for the system's thread.
GUID GetCallChain()
{
    GUID id{};
    if (FAILED(CoGetCurrentLogicalThreadId(&id)))
        id = {GetCurrentThreadId(), 0, 0, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
    return id;
}

} // namespace

CQAnnouncement::CScope::CScope(CQAnnouncement& announcement) : m_Announcement(announcement)
{
    const GUID chain = GetCallChain();
    const std::scoped_lock lock(announcement.m_Mutex);
    m_bOutermost = !announcement.m_SenderChain;
    if (m_bOutermost)
        announcement.m_SenderChain = chain;
}

CQAnnouncement::CScope::~CScope()
{
    if (!m_bOutermost)
        return;
    const std::scoped_lock lock(m_Announcement.m_Mutex);
    m_Announcement.m_SenderChain.reset();
}

void CQAnnouncement::NoteJobThread()
{
    const GUID chain = GetCallChain();
    const std::scoped_lock lock(m_Mutex);
    m_JobChain = chain;
}

bool CQAnnouncement::IsFromListener() const
{
    const GUID caller = GetCallChain();
    const std::scoped_lock lock(m_Mutex);
    return m_SenderChain && (caller == *m_SenderChain || caller == m_JobChain);
}

bool CQAnnouncement::IsUnderWay() const
{
    const std::scoped_lock lock(m_Mutex);
    return m_SenderChain.has_value();
}

void CQAnnouncement::AwaitEnd() const
{
    const DWORD nStart = GetTickCount();
    while (IsUnderWay() && GetTickCount() - nStart < kPatienceMs)
        Sleep(kStepMs);
}
