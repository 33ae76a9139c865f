#include "StandaloneConsole.h"

#include <Brantel/BTLStringUtils.h>
#include <Brantel/BTLTick.h>

#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace {

uint64_t ProcessCpuTime100ns() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 10000000u + static_cast<uint64_t>(ts.tv_nsec) / 100u;
}

}  // namespace

CStandaloneConsole::CStandaloneConsole(btl::BTLEventManager& eventManager)
    : m_eventManager(eventManager), m_timer(false, nullptr, nullptr) {
    m_eventManager.RegisterObject(&m_timer, this);
    m_timer.Set(-5000000, 500, false);
    Show();
}

CStandaloneConsole::~CStandaloneConsole() {
    m_timer.Cancel();
    m_eventManager.UnregisterObject(&m_timer);
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

bool CStandaloneConsole::OnObjectSignalled(const btl::IBTLKernelObject*) {
    Refresh();
    Show();
    return true;
}

void CStandaloneConsole::Refresh() {
    const uint64_t cpu = ProcessCpuTime100ns();
    const uint64_t wall = static_cast<uint64_t>(btl::GetTickCount()) * 10000u;
    if (m_processors == 0) {
        const long count = sysconf(_SC_NPROCESSORS_ONLN);
        m_processors = count > 0 ? static_cast<uint64_t>(count) : 1;
    } else if (wall != m_lastWall) {
        const uint64_t usage = (cpu - m_lastCpu) * 100 / (wall - m_lastWall) / m_processors;
        btl::FormatString(m_text, "CPU Usage : %llu%%", static_cast<unsigned long long>(usage));
    }
    m_lastCpu = cpu;
    m_lastWall = wall;
}

void CStandaloneConsole::Show() {
    std::fprintf(stdout, "\r%-24s", m_text.c_str());
    std::fflush(stdout);
}
