#include "ServerFramework/ManagedProcess.h"

#include <Brantel/BTLDeferDelete.h>
#include <Brantel/BTLLogging.h>
#include <Brantel/BTLStringUtils.h>
#include <Brantel/ExitCodes.h>

#include <string.h>

#include "ServerFramework/ChildProcs.h"

namespace {

constexpr uint32_t c_exitFailedInit = 128;
constexpr uint32_t c_exitNotFound = 127;  // exec failed or a library was missing

}  // namespace

std::string FormatExitCodeText(uint32_t code, int signal) {
    std::string text;
    const char* name = signal > 0 ? sigabbrev_np(signal) : nullptr;
    if (name != nullptr) {
        btl::FormatString(text, "Exit Code = [0x%x] (SIG%s)", code, name);
    } else {
        btl::FormatString(text, "Exit Code = [0x%x]", code);
    }
    return text;
}

CManagedProcess::~CManagedProcess() {
    if (m_process) {
        if (m_sink != nullptr) m_sink->GetEventManager()->UnregisterObject(m_process.get());
        CChildProcs::Instance()->Remove(static_cast<pid_t>(m_process->GetProcessId()));
        m_process.reset();
    }
}

void CManagedProcess::SetCommand(const std::string& path, const std::vector<std::string>& args,
                                 IManagedProcessSink* sink) {
    m_path = path;
    m_args = args;
    m_sink = sink;
}

void CManagedProcess::Start() {
    if (!m_process) Launch();
}

void CManagedProcess::Launch() {
    m_stopRequested = false;
    m_restartMode = eRestartOnUnexpectedStop;
    m_process = std::make_unique<btl::BTLProcess>();
    try {
        m_process->Create(m_path.c_str(), &m_args, nullptr, nullptr);
    } catch (const btl::BTLProcessCreateException& e) {
        m_process.reset();
        m_restartMode = eNoRestart;
        m_sink->OnProcessStartFailed(e.what());
        return;
    }
    CChildProcs::Instance()->Assign(static_cast<pid_t>(m_process->GetProcessId()));
    m_sink->GetEventManager()->RegisterObject(m_process.get(), this);
    m_sink->OnProcessStarted();
}

void CManagedProcess::Stop(uint32_t message, uint32_t param1, uint32_t param2) {
    if (!m_process) return;
    m_stopRequested = true;
    m_restartMode = eNoRestart;
    // A request that cannot be sent is left to the owner's time limits.
    m_process->SendStopRequest(param1, param2);
}

void CManagedProcess::Restart(uint32_t message, uint32_t param1, uint32_t param2) {
    if (!m_process) {
        Launch();
        return;
    }
    m_stopRequested = true;
    m_restartMode = eRestartAfterStop;
    m_process->SendStopRequest(param1, param2);
}

void CManagedProcess::EndSupervision(uint32_t wait_ms) {
    m_sink->GetEventManager()->UnregisterObject(m_process.get());
    if (m_process->HasHandle()) {
        m_process->Terminate();
        m_process->Wait(wait_ms);
    }
    CChildProcs::Instance()->Remove(static_cast<pid_t>(m_process->GetProcessId()));
    m_process.reset();
    m_stopRequested = false;
}

void CManagedProcess::Terminate(uint32_t wait_ms) {
    if (!m_process) return;
    m_restartMode = eNoRestart;
    EndSupervision(wait_ms);
}

void CManagedProcess::Kill() {
    if (!m_process) return;
    EndSupervision(0);
}

bool CManagedProcess::IsRunning() const {
    uint32_t code = 0;
    return m_process && m_process->GetExitCode(code) && code == btl::BTLProcess::c_stillActive;
}

bool CManagedProcess::OnObjectSignalled(const btl::IBTLKernelObject* object) {
    if (!m_process || object != m_process.get()) return false;
    m_stopRequested = false;
    uint32_t exitCode = 0;
    int signal = 0;
    if (m_process->HasHandle() && m_process->GetExitCode(exitCode)) {
        if (exitCode == btl::BTLProcess::c_stillActive) exitCode = 0;
        signal = m_process->GetExitSignal();
    }
    const uint32_t status = exitCode & 0xFF;
    m_lastExitSignal = signal;

    if (signal == 0 && (status == c_exitFailedInit || status == c_exitNotFound)) {
        m_restartMode = eNoRestart;
        const std::string text =
            "Process failed to initialize correctly. " + FormatExitCodeText(exitCode);
        m_sink->OnProcessStartFailed(text.c_str());
    } else if (signal == 0 && status == static_cast<uint32_t>(btl::ExitStatusOf(btl::kExitAbort))) {
        m_restartMode = eNoRestart;
        m_sink->OnProcessAborted(exitCode);
    } else if (signal == 0 && status == static_cast<uint32_t>(btl::ExitStatusOf(btl::kExitFatal))) {
        ++m_restartCount;
        m_restartMode =
            m_sink->OnProcessFatalError(exitCode) ? eRestartOnUnexpectedStop : eNoRestart;
    } else if (signal == 0 &&
               status == static_cast<uint32_t>(btl::ExitStatusOf(btl::kExitRestartMe))) {
        m_restartMode = eRestartOnUnexpectedStop;
        m_sink->OnProcessStopped(exitCode);
    } else if (m_restartMode == eRestartAfterStop) {
        m_restartMode = eRestartOnUnexpectedStop;
        m_sink->OnProcessStopped(exitCode);
    } else if (m_restartMode == eNoRestart) {
        m_sink->OnProcessStopped(exitCode);
    } else {
        ++m_restartCount;
        if (!m_sink->OnProcessUnexpectedStop(exitCode)) m_restartMode = eNoRestart;
    }

    CChildProcs::Instance()->Remove(static_cast<pid_t>(m_process->GetProcessId()));
    m_sink->GetEventManager()->DeferDelete(
        new btl::TDeferDelete<btl::BTLProcess>(m_process.release()));
    if (m_restartMode == eRestartOnUnexpectedStop) Launch();
    return false;
}
