// The road a newcomer takes: the System Manager runs the installation that scripts/run sets up
// (its own first configuration, taken from the script), a contributor sends one insert to the
// TCP/IP input handler and the test output handler logs the value; a killed input handler comes
// back and the next insert arrives; Ctrl+C ends every process with exit status 0.

#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroTesting/LoopbackTcp.h>
#include <PlexaroTesting/TempInstallation.h>
#include <PlexaroTesting/TestDeadline.h>
#include <XmlConfigStore/Nuvolar3HandlerProps.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TcpInConfig.h"
#include "TcpInTestSupport.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using plexaro::testing::ReadFile;

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + plexaro::testing::Scaled(limit);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// A file exactly as scripts/run writes it: the text of its here-document `tag`.
std::string ScriptFile(const std::string& tag) {
    const std::string script = ReadFile(PLEXARO_RUN_SCRIPT);
    const std::string open = "<<'" + tag + "'\n";
    const size_t begin = script.find(open);
    const size_t end = script.find("\n" + tag + "\n", begin);
    if (begin == std::string::npos || end == std::string::npos) return {};
    return script.substr(begin + open.size(), end + 1 - begin - open.size());
}

// The input handler's private configuration: every default but the port.
std::string HandlerPropsWithPort(int port) {
    CTcpInHandlerConfig config;
    config.port = qz::QZString(std::to_string(port).c_str());
    const qz::QZString text = config.Write();
    CNuvolar3HandlerProps props;
    props.SetConfigString(std::string(text.data(), text.length()));
    return "<handlerprops>" + props.toXML() + "</handlerprops>";
}

// Process IDs of the running processes started from `program`.
std::vector<pid_t> ProcessesOf(const fs::path& program) {
    std::vector<pid_t> pids;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string cmdline = ReadFile(entry.path() / "cmdline");
        const std::string argv0 = cmdline.substr(0, cmdline.find('\0'));
        const std::string status = ReadFile(entry.path() / "stat");
        const size_t close = status.rfind(')');
        const bool zombie =
            close != std::string::npos && status.size() > close + 2 && status[close + 2] == 'Z';
        if (argv0 == program.string() && !zombie) pids.push_back(std::stoi(name));
    }
    return pids;
}

// One insert on a fresh connection; the reply body, empty when none came in time.
std::string Insert(int port, const std::string& value) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<uint16_t>(port));
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
        timeval wait{0, 200 * 1000};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        const std::string frame =
            tcpintest::Frame(tcpintest::Body("FS 11 RS GS R1 RS BID US " + value + " FS"));
        if (send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(frame.size())) {
            std::string stream;
            const auto deadline = std::chrono::steady_clock::now() + 5s;
            while (reply.empty() && std::chrono::steady_clock::now() < deadline) {
                char buffer[64];
                const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
                if (n == 0) break;
                if (n > 0) stream.append(buffer, static_cast<size_t>(n));
                for (auto& body : tcpintest::TakeFrames(stream)) reply = body;
            }
        }
    }
    close(fd);
    return reply;
}

// A private installation laid out as cmake --install lays it out, with every listener of the
// servers and the input handler on a port of its own.
class RoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path built = plexaro::testing::BinDir();
        for (const char* program :
             {"PlexaroSystemManager", "PlexaroKernel", "PlexaroConfigServer", "PlexaroStatusServer",
              "TCPIHand", "TcpInDefs.hcd", "DummyOutDefs.hcd", "MetaResources.xml"}) {
            Link(built / program, Bin() / program);
        }
        // The test handler takes its direction from the name it was started under.
        Link(fs::canonical(built / "LoopTestIn"), Bin() / "TESTOHand");

        const std::string base = "tcp:127.0.0.1:";
        btl::BTLRegistryKey config(btl::HKEY_LOCAL_MACHINE, nvlconst::GetConfigServerBaseRegKey(),
                                   true, true);
        config.WriteString(base + std::to_string(plexaro::testing::FreeTcpPort()),
                           nvlconst::GetConfigServerRegValueServerAddress());
        config.WriteString(base + std::to_string(plexaro::testing::FreeTcpPort()),
                           nvlconst::GetConfigServerRegValueGuiAddress());
        btl::BTLRegistryKey kernel(btl::HKEY_LOCAL_MACHINE, nvlconst::GetKernelBaseRegKey(), true,
                                   true);
        kernel.WriteString(base + std::to_string(plexaro::testing::FreeTcpPort()),
                           nvlconst::GetKernelRegValueStatusDataAddress());
        kernel.WriteString(base + std::to_string(plexaro::testing::FreeTcpPort()),
                           nvlconst::GetKernelRegValueStatusControlAddress());
        btl::BTLRegistryKey output(btl::HKEY_LOCAL_MACHINE, nvlconst::GetHandlerRegKey("TESTOUT"),
                                   true, true);
        output.WriteDWORD(1, "LogProto");

        port_ = plexaro::testing::FreeTcpPort();
        std::string active = ScriptFile("XML");
        // The input handler's empty configuration string (port 7777) gives way to one with a
        // private port.
        const size_t handler = active.find("<handler name=\"TCPIN\"");
        const size_t begin = active.find("<handlerprops>", handler);
        const std::string close = "</handlerprops>";
        const size_t end = active.find(close, begin);
        ASSERT_TRUE(handler != std::string::npos && begin != std::string::npos &&
                    end != std::string::npos)
            << active;
        active.replace(begin, end + close.size() - begin, HandlerPropsWithPort(port_));
        fs::create_directories(root_.Path("config"));
        std::ofstream(root_.Path("config/active.xml")) << active;
        std::ofstream(root_.Path("config/user.xml")) << ScriptFile("USERS");
    }

    void TearDown() override {
        if (sysmgr_ > 0 && !exit_) {
            kill(sysmgr_, SIGKILL);
            Exit(10s);
        }
        // The System Manager kills its process group on the way out; anything left is ours.
        for (const char* program : {"PlexaroKernel", "PlexaroConfigServer", "PlexaroStatusServer",
                                    "TCPIHand", "TESTOHand"}) {
            for (pid_t pid : ProcessesOf(Bin() / program)) kill(pid, SIGKILL);
        }
    }

    fs::path Bin() const { return root_.Path("bin"); }

    static void Link(const fs::path& from, const fs::path& to) {
        std::error_code error;
        fs::create_hard_link(from, to, error);
        if (error) fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    }

    void Start() {
        const std::string program = (Bin() / "PlexaroSystemManager").string();
        const std::string output = root_.Path("sysmgr.out").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<std::string> args{program, "cmd"};
        std::vector<char*> argv{args[0].data(), args[1].data(), nullptr};
        ASSERT_EQ(0,
                  posix_spawn(&sysmgr_, program.c_str(), &actions, nullptr, argv.data(), environ));
        posix_spawn_file_actions_destroy(&actions);
    }

    std::optional<int> Exit(std::chrono::milliseconds limit) {
        WaitFor(
            [this] {
                int status = 0;
                if (!exit_ && waitpid(sysmgr_, &status, WNOHANG) == sysmgr_) {
                    exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                }
                return exit_.has_value();
            },
            limit);
        return exit_;
    }

    // A log with its line ends as plain line feeds.
    static std::string Lines(const fs::path& path) {
        std::string text = ReadFile(path);
        std::erase(text, '\r');
        return text;
    }
    std::string Log(const std::string& name) const {
        return Lines(root_.Path("logs") / (name + "_Current.log"));
    }
    size_t Count(const std::string& name, const std::string& text) const {
        const std::string log = Log(name);
        size_t count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++count;
        return count;
    }
    // The error and fatal entries of every log ("Error\t\t<time>\t<date>" and the message).
    std::string ErrorEntries() const {
        std::string found;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(root_.Path("logs"), error)) {
            const std::string log = Lines(entry.path());
            for (const char* level : {"Error\t", "Fatal\t"}) {
                for (size_t at = log.find(level); at != std::string::npos;
                     at = log.find(level, at + 1)) {
                    if (at != 0 && log[at - 1] != '\n') continue;
                    const std::string text = log.substr(at, log.find("\n\n", at) - at);
                    found += entry.path().filename().string() + ": " + text + "\n";
                }
            }
        }
        return found;
    }

    // Every log of the installation, for a failure's message.
    std::string AllLogs() const {
        std::string text = ReadFile(root_.Path("sysmgr.out"));
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(root_.Path("logs"), error)) {
            text += "\n==== " + entry.path().filename().string() + "\n" + ReadFile(entry.path());
        }
        return text;
    }

    plexaro::testing::TempInstallation root_;
    int port_ = 0;
    pid_t sysmgr_ = -1;
    std::optional<int> exit_;
};

TEST_F(RoadTest, InsertReachesTheTestOutputHandlerAndSurvivesARestartedInputHandler) {
    Start();
    ASSERT_TRUE(WaitFor(
        [&] {
            return !ProcessesOf(Bin() / "TCPIHand").empty() &&
                   !ProcessesOf(Bin() / "TESTOHand").empty();
        },
        60s))
        << AllLogs();

    // The input handler listens once its configuration is in; the first insert may come early.
    std::string reply;
    ASSERT_TRUE(WaitFor([&] { return (reply = Insert(port_, "1.5")) == "ACK.+"; }, 30s))
        << reply << AllLogs();
    // The first value reaches the output handler in the record's image, or as an update when
    // the image went out before the insert came in; later ones as updates.
    EXPECT_TRUE(WaitFor(
        [&] {
            return Count("TESTOUT", " for Record Set [PRICES], Record [R1]:\n  BID = [1.5]") == 1;
        },
        10s))
        << AllLogs();
    EXPECT_EQ(Insert(port_, "1.75"), "ACK.+");
    EXPECT_TRUE(WaitFor(
        [&] {
            return Count("TESTOUT",
                         "Update for Record Set [PRICES], Record [R1]:\n  BID = [1.75]") == 1;
        },
        10s))
        << Log("TESTOUT");
    EXPECT_EQ(ErrorEntries(), "");

    const std::vector<pid_t> first = ProcessesOf(Bin() / "TCPIHand");
    ASSERT_EQ(first.size(), 1u);
    kill(first.front(), SIGKILL);
    ASSERT_TRUE(WaitFor(
        [&] {
            const auto now = ProcessesOf(Bin() / "TCPIHand");
            return now.size() == 1 && now.front() != first.front();
        },
        60s))
        << AllLogs();
    ASSERT_TRUE(WaitFor([&] { return (reply = Insert(port_, "2.5")) == "ACK.+"; }, 30s))
        << reply << AllLogs();
    EXPECT_TRUE(WaitFor([&] { return Count("TESTOUT", "  BID = [2.5]") >= 1; }, 10s)) << AllLogs();

    // The System Manager restarts a killed Kernel, which starts the handlers again.
    const std::vector<pid_t> kernels = ProcessesOf(Bin() / "PlexaroKernel");
    ASSERT_EQ(kernels.size(), 1u);
    kill(kernels.front(), SIGKILL);
    ASSERT_TRUE(WaitFor(
        [&] {
            const auto now = ProcessesOf(Bin() / "PlexaroKernel");
            return now.size() == 1 && now.front() != kernels.front() &&
                   ProcessesOf(Bin() / "TCPIHand").size() == 1 &&
                   ProcessesOf(Bin() / "TESTOHand").size() == 1;
        },
        90s))
        << AllLogs();
    ASSERT_TRUE(WaitFor([&] { return (reply = Insert(port_, "3.5")) == "ACK.+"; }, 60s))
        << reply << AllLogs();
    EXPECT_TRUE(WaitFor([&] { return Count("TESTOUT", "  BID = [3.5]") >= 1; }, 10s)) << AllLogs();

    kill(sysmgr_, SIGINT);
    EXPECT_EQ(Exit(120s), 0) << AllLogs();
    const std::string output = ReadFile(root_.Path("sysmgr.out"));
    EXPECT_NE(output.find("SERVICE_STOPPED"), std::string::npos) << output;
    for (const char* program :
         {"PlexaroKernel", "PlexaroConfigServer", "PlexaroStatusServer", "TCPIHand", "TESTOHand"}) {
        EXPECT_TRUE(WaitFor([&] { return ProcessesOf(Bin() / program).empty(); }, 10s)) << program;
    }
}

}  // namespace
