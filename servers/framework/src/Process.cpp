#include "ServerFramework/BTLProcess.h"

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLStopRequest.h>

#include <cerrno>

namespace btl {

BTLProcess::~BTLProcess() {
    Close();
}

void BTLProcess::Create(const char* path, const std::vector<std::string>* args,
                        const char* const* env, const char* dir) {
    if (path == nullptr) throw BTLProcessBadArgsException();
    Close();
    BTLChildProcessOptions options;
    options.env = env;
    options.dir = dir;
    options.ownProcessGroup = true;
    options.killWhenCreatorEnds = true;
    m_child.Start(path, args != nullptr ? *args : std::vector<std::string>(), options);
    m_terminated = false;
}

void BTLProcess::Close() {
    if (!m_child.IsStarted()) return;
    if (!m_child.Reap(false)) {
        if (!m_terminated) LogWarn("BTLProcess::Close called on running process.");
        m_child.Kill();
        m_child.Reap(true);
    }
    m_child.Close();
}

bool BTLProcess::GetExitCode(uint32_t& code) const {
    if (!m_child.IsStarted()) return false;
    code = m_child.Reap(false) ? m_child.GetExitCode() : c_stillActive;
    return true;
}

bool BTLProcess::Terminate() {
    if (!m_child.IsStarted() || m_child.Reap(false)) return false;
    m_terminated = true;
    return m_child.Kill();
}

bool BTLProcess::Wait(uint32_t timeout_ms) const {
    return m_child.WaitForEnd(timeout_ms);
}

bool BTLProcess::SendStopRequest(uint32_t param1, uint32_t param2) const {
    if (!m_child.IsStarted() || m_child.HasEnded()) {
        errno = ESRCH;
        return false;
    }
    const int error =
        SendStopRequestAt(static_cast<int32_t>(m_child.GetProcessId()), param1, param2);
    if (error != 0) errno = error;
    return error == 0;
}

}  // namespace btl
