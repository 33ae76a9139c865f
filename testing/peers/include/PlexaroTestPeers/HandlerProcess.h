#pragma once

// A handler program run by a test as a real process in the test's TempInstallation: writes the
// handler's registry settings, starts the program from the build's bin folder with its ID and
// name, reads its log, sends it the stop request and collects its exit code.
//
// Create the TempInstallation first; the log path is resolved from it.

#include <PlexaroTesting/ChildProcess.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace plexaro::testing {

// Writes "ServerListenOn" of the Configuration Server key.
void SetConfigServerAddress(const std::string& address);
// Writes the DWORD "LogLevel" of the handler's key.
void SetHandlerLogLevel(const std::string& handlerName, std::uint32_t level);

class HandlerProcess {
public:
    // Starts `program` (a file name in the build's bin folder) with `id` and `name`.
    HandlerProcess(const std::string& program, std::int32_t id, const std::string& name);

    pid_t Pid() const { return m_child->Pid(); }
    const std::filesystem::path& LogPath() const { return m_logPath; }
    // The whole log so far.
    std::string Log() const;
    // Waits until the log holds `text` `count` times; false at the time-out.
    bool WaitForLog(const std::string& text, std::chrono::milliseconds timeout,
                    std::size_t count = 1) const;
    // How often the log holds `text`.
    std::size_t CountInLog(const std::string& text) const;

    // The Kernel's stop request with `allowedMs`; false when it cannot be sent.
    bool SendStop(std::uint32_t allowedMs, std::uint32_t sentTicksAgo = 0);
    void Signal(int signo) { m_child->Signal(signo); }
    std::optional<int> Wait(std::chrono::milliseconds timeout) { return m_child->Wait(timeout); }

private:
    std::filesystem::path m_logPath;
    std::unique_ptr<ChildProcess> m_child;
};

}  // namespace plexaro::testing
