#pragma once

// The standalone Kernel's status line: "CPU Usage : N%" on standard output, refreshed every
// 500 ms on the main thread.

#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLWaitableTimer.h>

#include <cstdint>
#include <string>

class CStandaloneConsole : public btl::IBTLEventManagerSink {
public:
    explicit CStandaloneConsole(btl::BTLEventManager& eventManager);
    ~CStandaloneConsole();
    CStandaloneConsole(const CStandaloneConsole&) = delete;
    CStandaloneConsole& operator=(const CStandaloneConsole&) = delete;

    bool OnObjectSignalled(const btl::IBTLKernelObject* object) override;
    const std::string& GetText() const { return m_text; }

private:
    void Refresh();
    void Show();

    btl::BTLEventManager& m_eventManager;
    btl::BTLWaitableTimer m_timer;
    std::string m_text = "CPU Usage : ...";
    uint64_t m_processors = 0;
    uint64_t m_lastCpu = 0;
    uint64_t m_lastWall = 0;
};
