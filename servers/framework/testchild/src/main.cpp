// The child program of the supervision tests. Usage: server_test_child <report> <mode>
//   exit:N      exits with N at once
//   signal:N    raises signal N
//   stop:N      waits for the stop request, writes "<tick> <ms>" to <report>, exits with N
//   ignore      takes the stop request and ignores it, running until killed
//   supervise   supervises "<self> <report>.child ignore", writes that child's process ID to
//               <report> and runs until killed
// Modes that wait write "<report>.ready" once they can take the stop request.

#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLMessageQueue.h>
#include <ServerFramework/ManagedProcess.h>

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

void WriteFileAtomically(const std::string& path, const std::string& text) {
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << text;
    }
    std::rename(temp.c_str(), path.c_str());
}

int StopRequestFd() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGRTMIN);
    sigprocmask(SIG_BLOCK, &set, nullptr);
    return signalfd(-1, &set, SFD_CLOEXEC);
}

class Supervisor : public IManagedProcessSink {
public:
    btl::BTLEventManager* GetEventManager() override { return &em; }
    void OnProcessStarted() override {}
    void OnProcessStartFailed(const char*) override { std::_Exit(3); }
    void OnProcessAborted(uint32_t) override {}
    bool OnProcessFatalError(uint32_t) override { return false; }
    bool OnProcessUnexpectedStop(uint32_t) override { return false; }
    void OnProcessStopped(uint32_t) override {}
    btl::BTLEventManager em;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string report = argv[1];
    const std::string mode = argv[2];
    if (mode.rfind("exit:", 0) == 0) return std::atoi(mode.c_str() + 5);
    if (mode.rfind("signal:", 0) == 0) {
        raise(std::atoi(mode.c_str() + 7));
        return 2;
    }
    if (mode.rfind("stop:", 0) == 0 || mode == "ignore") {
        const int fd = StopRequestFd();
        WriteFileAtomically(report + ".ready", "ready");
        signalfd_siginfo info{};
        while (read(fd, &info, sizeof(info)) == static_cast<ssize_t>(sizeof(info))) {
            if (mode == "ignore") continue;
            const uint64_t value = info.ssi_ptr;
            WriteFileAtomically(
                report, std::to_string(value >> 32) + " " + std::to_string(value & 0xFFFFFFFFu));
            return std::atoi(mode.c_str() + 5);
        }
        return 2;
    }
    if (mode == "supervise") {
        Supervisor supervisor;
        CManagedProcess child;
        child.SetCommand(argv[0], {report + ".child", "ignore"}, &supervisor);
        child.Start();
        WriteFileAtomically(report, std::to_string(child.GetProcessId()));
        supervisor.em.Run();
        return 0;
    }
    return 2;
}
