#include "ServerFramework/ChildProcs.h"

#include <signal.h>

#include <algorithm>

CChildProcs::~CChildProcs() {
    std::lock_guard<std::mutex> lock(m_lock);
    for (pid_t group : m_groups) killpg(group, SIGKILL);
    m_groups.clear();
}

void CChildProcs::Assign(pid_t pid) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (std::find(m_groups.begin(), m_groups.end(), pid) == m_groups.end()) {
        m_groups.push_back(pid);
    }
}

void CChildProcs::Remove(pid_t pid) {
    std::lock_guard<std::mutex> lock(m_lock);
    std::erase(m_groups, pid);
}

size_t CChildProcs::GetCount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_groups.size();
}
