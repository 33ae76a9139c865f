#include "Controller.h"

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLTick.h>
#include <ServerFramework/ChildProcs.h>

#include <signal.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "ServiceDescription.h"
#include "SystemManagerService.h"

namespace {

constexpr int c_controlSignals[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};
constexpr uint32_t c_simulatedShutdownStopWait_ms = 19000;
// Exit code of a worker that did not end within the stop wait.
constexpr int c_workerTerminatedExitCode = 65535;

sigset_t ControlSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : c_controlSignals) sigaddset(&set, signal);
    return set;
}

const char* StateName(uint32_t state) {
    switch (state) {
        case CController::eStopped:
            return "SERVICE_STOPPED";
        case CController::eStartPending:
            return "SERVICE_START_PENDING";
        case CController::eStopPending:
            return "SERVICE_STOP_PENDING";
        case CController::eRunning:
            return "SERVICE_RUNNING";
        default:
            return "UNKNOWN";
    }
}

}  // namespace

void BlockControlSignals() {
    sigset_t set = ControlSignalSet();
    sigaddset(&set, SIGPIPE);
    sigaddset(&set, SIGRTMIN);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

CController::CController(CSystemManagerService& service, bool console)
    : m_service(service), m_console(console), m_stopWait_ms(c_serviceStopWait_ms) {
    m_stopEvent.Create(true, false, nullptr);
}

CController::~CController() {
    if (m_worker.joinable()) m_worker.detach();
}

void CController::Initialise() {
    if (!m_console) return;
    std::printf("\nPlease use Ctrl+C to quit normally or Ctrl+Break to simulate shutdown.\n\n");
    std::fflush(stdout);
}

void CController::ReportStatus(uint32_t, uint32_t checkPoint) {
    if (!m_console) return;
    std::printf("%5u %s\n", checkPoint, StateName(m_state));
    std::fflush(stdout);
}

void CController::Checkpoint() {
    if (m_state == eStartPending || m_state == eStopPending) ReportStatus(1000, ++m_checkPoint);
}

void CController::OnControlSignal(int signal) {
    // In the console: SIGINT Ctrl+C, SIGQUIT Ctrl+Break, SIGHUP close, SIGTERM system
    // shutdown. As a service only SIGTERM, the stop control, counts.
    if (!m_console && signal != SIGTERM) return;
    if (m_state == eRunning) {
        if (m_console && signal == SIGQUIT) {
            m_stopWait_ms = c_simulatedShutdownStopWait_ms;
            m_service.OnShutdown();
        }
        m_state = eStopPending;
        m_checkPoint = 1;
        m_stopEvent.Set();
    }
    ReportStatus(1000, ++m_checkPoint);
}

void CController::WaitStep() {
    const sigset_t set = ControlSignalSet();
    const timespec step{0, 250 * 1000 * 1000};
    const int signal = sigtimedwait(&set, nullptr, &step);
    if (signal > 0) OnControlSignal(signal);
}

int CController::Run() {
    m_state = eStartPending;
    m_checkPoint = 1;
    ReportStatus(3000, 1);
    m_worker = std::thread([this] {
        m_workerExitCode = m_service.Run(&m_stopEvent);
        m_workerDone.store(true);
    });
    m_state = eRunning;
    ReportStatus(0, 0);
    syslog(LOG_INFO, "Successfully started service.");
    return StopWaitLoop();
}

int CController::StopWaitLoop() {
    while (!m_stopEvent.IsSignalled() && !m_workerDone.load()) {
        WaitStep();
        if (!m_stopEvent.IsSignalled() && !m_workerDone.load()) Checkpoint();
    }
    const uint32_t start = btl::GetTickCount();
    int exitCode = 0;
    while (!m_workerDone.load()) {
        WaitStep();
        if (m_workerDone.load()) break;
        if (btl::GetTickCount() - start >= m_stopWait_ms) {
            // A thread cannot be ended from outside: the process leaves instead, with its
            // servers' process groups killed.
            btl::LogErr("%s did not stop within %u ms, terminating.", c_appName, m_stopWait_ms);
            CChildProcs::DestroyInstance();
            m_state = eStopped;
            ReportStatus(0, 0);
            btl::ShutdownLogging();
            _exit(c_workerTerminatedExitCode & 0xFF);
        }
        Checkpoint();
    }
    m_worker.join();
    exitCode = m_workerExitCode;
    syslog(LOG_INFO, "Successfully stopped service.");
    m_state = eStopped;
    ReportStatus(0, 0);
    return exitCode;
}
