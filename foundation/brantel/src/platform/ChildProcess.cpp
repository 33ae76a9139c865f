#include "Brantel/BTLChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "Brantel/BTLException.h"

extern char** environ;

namespace btl {

namespace {

int OpenPidFd(pid_t pid) {
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

// Runs in the child between fork and exec: async-signal-safe calls only.
[[noreturn]] void ExecChild(const char* path, char* const* argv, char* const* env, const char* dir,
                            bool ownGroup, bool killWithCreator, pid_t parent, int errorFd) {
    if (ownGroup) setpgid(0, 0);
    if (killWithCreator) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);  // the creating thread is gone already
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int signo = 1; signo < NSIG; ++signo) sigaction(signo, &dfl, nullptr);
    if (dir == nullptr || chdir(dir) == 0) execve(path, argv, env);
    const int error = errno;
    ssize_t ignored = write(errorFd, &error, sizeof(error));
    (void)ignored;
    _exit(127);
}

}  // namespace

BTLChildProcess::~BTLChildProcess() {
    Close();
}

void BTLChildProcess::Start(const char* path, const std::vector<std::string>& args,
                            const BTLChildProcessOptions& options) {
    Close();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    char* const* envp = options.env != nullptr ? const_cast<char* const*>(options.env) : environ;

    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) throw BTLProcessCreateException();
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        const int error = errno;
        close(errorPipe[0]);
        close(errorPipe[1]);
        throw BTLProcessCreateException(error);
    }
    if (pid == 0) {
        ExecChild(path, argv.data(), envp, options.dir, options.ownProcessGroup,
                  options.killWhenCreatorEnds, parent, errorPipe[1]);
    }

    close(errorPipe[1]);
    // Also here, so that the group exists before anyone signals it.
    if (options.ownProcessGroup) setpgid(pid, pid);
    int execError = 0;
    ssize_t got;
    do {
        got = read(errorPipe[0], &execError, sizeof(execError));
    } while (got < 0 && errno == EINTR);
    close(errorPipe[0]);
    if (got == static_cast<ssize_t>(sizeof(execError))) {
        waitpid(pid, nullptr, 0);
        throw BTLProcessCreateException(execError);
    }
    const int pidfd = OpenPidFd(pid);
    if (pidfd < 0) {
        const int error = errno;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        throw BTLProcessCreateException(error);
    }
    m_pid = pid;
    m_pidfd = pidfd;
    m_reaped = false;
    m_exitCode = 0;
    m_exitSignal = 0;
}

void BTLChildProcess::Close() {
    if (m_pidfd < 0) return;
    if (!Reap(false)) {
        kill(m_pid, SIGKILL);
        Reap(true);
    }
    close(m_pidfd);
    m_pidfd = kInvalidHandle;
    m_pid = -1;
}

bool BTLChildProcess::Reap(bool block) const {
    if (m_reaped || m_pid <= 0) return m_reaped;
    siginfo_t info{};
    int result;
    do {
        result = waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | (block ? 0 : WNOHANG));
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        // Reaped elsewhere (or not our child): the status is lost; read it as 0.
        m_reaped = true;
        m_exitCode = 0;
        return true;
    }
    if (info.si_pid == 0) return false;  // still running
    m_reaped = true;
    if (info.si_code == CLD_EXITED) {
        m_exitCode = static_cast<uint32_t>(info.si_status);
    } else {
        m_exitSignal = info.si_status;
        m_exitCode = 128u + static_cast<uint32_t>(info.si_status);
    }
    return true;
}

bool BTLChildProcess::WaitForEnd(uint32_t timeout_ms) const {
    if (m_pidfd < 0 || m_reaped) return true;
    pollfd entry{m_pidfd, POLLIN, 0};
    int result;
    do {
        result = poll(&entry, 1, timeout_ms == kInfinite ? -1 : static_cast<int>(timeout_ms));
    } while (result < 0 && errno == EINTR);
    return result > 0;
}

bool BTLChildProcess::Kill() const {
    if (m_pid <= 0 || m_reaped) {
        errno = ESRCH;
        return false;
    }
    return kill(m_pid, SIGKILL) == 0;
}

}  // namespace btl
