#pragma once

// A System Manager in a private installation root: the program copied into <root>/bin beside
// stand-in servers (shell scripts that record each start's process ID and quit on SIGTERM), run
// with its standard output in a file, and helpers that wait, bounded, for what it logs.

#include <PlexaroTesting/TempInstallation.h>
#include <PlexaroTesting/TestDeadline.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace sysmgrtest {

namespace fs = std::filesystem;

inline constexpr const char* c_servers[] = {"PlexaroKernel", "PlexaroConfigServer",
                                            "PlexaroStatusServer"};

// Polls `done` every 20 ms for at most `limit` (stretched by the test time scale); true once
// it holds.
inline bool WaitFor(const std::function<bool()>& done,
                    std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + plexaro::testing::Scaled(limit);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Whether the local control endpoint in `runDir` takes connections, as the kernel's table of
// Unix sockets shows it. Its socket file appears when the System Manager binds it, a moment
// before it listens.
inline bool LocalControlListening(const fs::path& runDir) {
    const std::string path = (runDir / "NuvolarSysMgrLocalCtrlEp").string();
    std::ifstream table("/proc/net/unix");
    std::string line;
    while (std::getline(table, line)) {
        // Num RefCount Protocol Flags Type St Inode Path; the flag 00010000 marks a listener.
        std::istringstream fields(line);
        std::string number, references, protocol, flags, type, state, inode, name;
        if (fields >> number >> references >> protocol >> flags >> type >> state >> inode >> name &&
            name == path && flags == "00010000")
            return true;
    }
    return false;
}

inline bool ProcessExists(pid_t pid) {
    return pid > 0 && kill(pid, 0) == 0 && fs::exists("/proc/" + std::to_string(pid));
}

// A running System Manager (or one command of it) with its output captured.
class SysMgrProcess {
public:
    SysMgrProcess(const fs::path& program, const std::vector<std::string>& args,
                  const fs::path& output)
        : m_output(output) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<std::string> all{program.string()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : all) argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~SysMgrProcess() {
        if (m_pid > 0 && !m_exit) {
            kill(m_pid, SIGKILL);
            Wait(std::chrono::seconds(10));
        }
    }
    SysMgrProcess(const SysMgrProcess&) = delete;
    SysMgrProcess& operator=(const SysMgrProcess&) = delete;

    pid_t Pid() const { return m_pid; }
    void Signal(int signal) { kill(m_pid, signal); }
    // The exit status (128 + signal for a death by signal); nullopt while it still runs.
    std::optional<int> Wait(std::chrono::milliseconds limit = std::chrono::seconds(120)) {
        WaitFor(
            [this] {
                if (m_exit) return true;
                int status = 0;
                if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                    m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                }
                return m_exit.has_value();
            },
            limit);
        return m_exit;
    }
    std::string Output() const { return plexaro::testing::ReadFile(m_output); }

private:
    fs::path m_output;
    pid_t m_pid = -1;
    std::optional<int> m_exit;
};

class SysMgrInstallation {
public:
    SysMgrInstallation() {
        fs::create_directories(Bin());
        fs::copy_file(PLEXARO_SYSMGR_PROGRAM, Program());
        for (const char* server : c_servers) WriteStandIn(server);
    }

    fs::path Bin() const { return m_root.Path("bin"); }
    fs::path Program() const { return Bin() / "PlexaroSystemManager"; }
    const plexaro::testing::TempInstallation& Root() const { return m_root; }

    // A stand-in server: appends its process ID to <bin>/<name>.pids at each start and exits
    // 0 on SIGTERM, its quit request (or, with `ignoreQuit`, ignores it). Like every server it
    // takes no action on the supervisor's stop-request signal (SIGRTMIN, 34 on Linux).
    void WriteStandIn(const std::string& name, bool ignoreQuit = false) {
        const fs::path path = Bin() / name;
        const fs::path temp = Bin() / (name + ".new");
        std::ofstream out(temp, std::ios::trunc);
        out << "#!/bin/sh\n"
               "echo $$ >> \"$0.pids\"\n"
               "trap '' 34\n"
            << (ignoreQuit ? "trap '' TERM\n" : "trap 'exit 0' TERM\n")
            << "while :; do sleep 0.1; done\n";
        out.close();
        fs::permissions(temp, fs::perms::owner_all);
        fs::rename(temp, path);
    }

    // Process IDs of the stand-in's starts, in order.
    std::vector<pid_t> Starts(const std::string& name) const {
        std::vector<pid_t> pids;
        std::istringstream in(plexaro::testing::ReadFile(Bin() / (name + ".pids")));
        pid_t pid;
        while (in >> pid) pids.push_back(pid);
        return pids;
    }

    // Everything logged so far, all log files together.
    std::string Log() const {
        std::string text;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(m_root.Path("logs"), error)) {
            text += plexaro::testing::ReadFile(entry.path());
        }
        return text;
    }

    size_t CountInLog(const std::string& line) const {
        const std::string log = Log();
        size_t count = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++count;
        return count;
    }

    std::unique_ptr<SysMgrProcess> Start(const std::vector<std::string>& args,
                                         const std::string& outputName = "sysmgr.out") const {
        return std::make_unique<SysMgrProcess>(Program(), args, m_root.Path(outputName));
    }

private:
    plexaro::testing::TempInstallation m_root;
};

}  // namespace sysmgrtest
