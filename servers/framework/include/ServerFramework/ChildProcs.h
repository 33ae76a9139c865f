#pragma once

// The children of a supervising process, ended with it: every supervised child runs in a
// process group of its own, which is killed when this object is destroyed (at the end of the
// Kernel's shutdown, or at process exit). A child also dies with the thread that created it.
//
// Threads: any; a lock guards the list.

#include <Brantel/BTLSingleton.h>

#include <sys/types.h>

#include <mutex>
#include <vector>

class CChildProcs : public btl::BTLSingleton<CChildProcs> {
    friend class btl::BTLSingleton<CChildProcs>;
    CChildProcs() = default;

public:
    // Kills the process group of every child still listed.
    ~CChildProcs() override;

    // Lists the child `pid` (which leads its own process group).
    void Assign(pid_t pid);
    // Forgets a child that has ended.
    void Remove(pid_t pid);
    size_t GetCount() const;

private:
    mutable std::mutex m_lock;
    std::vector<pid_t> m_groups;
};
