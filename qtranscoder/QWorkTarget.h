// The path at which a job writes its result, reserved against all other jobs on the machine.
#pragma once

#include "platform/Handle.h"

#include <string>

// The reservation is a named kernel object, not a file: asking whether a job is supported leaves nothing behind, a
// job that wrote nothing is seen to have no file, and the name comes free even if the process dies.
class CQWorkTarget {
public:
    // No path.
    CQWorkTarget() = default;

    // The candidate, or the first variant of its name that no file has and no other work target holds. It is
    // never the job's output itself, which only a completed job may touch.
    CQWorkTarget(std::wstring strCandidate, const std::wstring& strOutFile);

    const std::wstring& GetPath() const noexcept { return m_strPath; }

private:
    bool Reserve(const std::wstring& strPath);

    std::wstring m_strPath;
    CHandle m_hReservation;
};
