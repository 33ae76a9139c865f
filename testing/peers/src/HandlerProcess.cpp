#include <PlexaroTestPeers/HandlerProcess.h>

#include <Brantel/BTLRegistryKey.h>
#include <Brantel/BTLStopRequest.h>
#include <Brantel/BTLTick.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroTesting/TempInstallation.h>

#include <thread>

namespace plexaro::testing {

void SetConfigServerAddress(const std::string& address) {
    btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetConfigServerBaseRegKey(), true,
                            true);
    key.WriteString(address, nvlconst::GetConfigServerRegValueServerAddress());
}

void SetHandlerLogLevel(const std::string& handlerName, std::uint32_t level) {
    btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetHandlerRegKey(handlerName), true,
                            true);
    key.WriteDWORD(level, "LogLevel");
}

HandlerProcess::HandlerProcess(const std::string& program, std::int32_t id,
                               const std::string& name) {
    // Folders resolve against the installation of this test, not an earlier one.
    nvlconst::DestroyInstance();
    m_logPath = std::filesystem::path(nvlconst::GetFileLocationLogs()) / (name + "_Current.log");
    const std::string path = (BinDir() / program).string();
    m_child = std::make_unique<ChildProcess>(
        path, std::vector<std::string>{path, std::to_string(id), name});
}

std::string HandlerProcess::Log() const {
    return ReadFile(m_logPath);
}

std::size_t HandlerProcess::CountInLog(const std::string& text) const {
    const std::string log = Log();
    std::size_t count = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
        ++count;
    }
    return count;
}

bool HandlerProcess::WaitForLog(const std::string& text, std::chrono::milliseconds timeout,
                                std::size_t count) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (CountInLog(text) < count) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool HandlerProcess::SendStop(std::uint32_t allowedMs, std::uint32_t sentTicksAgo) {
    return btl::SendStopRequestAt(Pid(), btl::GetTickCount() - sentTicksAgo, allowedMs) == 0;
}

}  // namespace plexaro::testing
