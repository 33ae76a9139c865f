// The activity log against real files, and the trace port against a real viewer.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "PlexaroTesting/TempInstallation.h"
#include "SocketTestSupport.h"
#include "TcpInFrame/ActivityLogger.h"
#include "TcpInFrame/TraceServer.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

TEST(ActivityLoggerTest, WritesEntriesRollsOverAndStaysInsideLogs) {
    plexaro::testing::TempInstallation install;
    const std::string base = install.Path("").string();
    tcpi::CActivityLogger logger;
    logger.Initialize(base, "../../etc/TC2I", 200);
    EXPECT_EQ(logger.GetCurrentPath(), base + (base.back() == '/' ? "" : "/") +
                                           "Logs/.._.._etc_TC2I_Activity_Current.log");
    logger.WriteActivity({"FIELD UPDATE COMMAND:", " TMPL  S"}, "10.0.0.1");
    std::string text = ReadFile(logger.GetCurrentPath());
    const size_t header = text.find(" IP_ADDR=[10.0.0.1]\r\nFIELD UPDATE COMMAND:\r\n TMPL  S\r\n\r\n");
    ASSERT_NE(header, std::string::npos) << text;
    EXPECT_EQ(header, 19u);  // "DD/MM/YYYY HH:MM:SS"
    // The entry that crosses 200 bytes ends the file that becomes the archive.
    logger.WriteActivity({std::string(150, 'x')}, "10.0.0.2");
    EXPECT_TRUE(std::filesystem::exists(logger.GetArchivePath()));
    EXPECT_EQ(std::filesystem::file_size(logger.GetCurrentPath()), 0u);
    EXPECT_NE(ReadFile(logger.GetArchivePath()).find("10.0.0.2"), std::string::npos);
    logger.WriteActivity({"next"}, "10.0.0.3");
    EXPECT_NE(ReadFile(logger.GetCurrentPath()).find("next\r\n\r\n"), std::string::npos);
    // A new logger empties the current file and keeps the archive.
    tcpi::CActivityLogger again;
    again.Initialize(base, "../../etc/TC2I", 200);
    EXPECT_EQ(std::filesystem::file_size(again.GetCurrentPath()), 0u);
    EXPECT_TRUE(std::filesystem::exists(again.GetArchivePath()));
}

TEST(TraceTest, ViewersGetOneLinePerValueUntilTracingStops) {
    sockettest::LogCapture log;
    btl::BTLEventManager em;
    // A port the kernel just handed out, as the whole search range.
    int port = 0;
    {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any);
        port = sockettest::BoundPort(fd);
        close(fd);
    }
    EXPECT_FALSE(tcpi::IsTracing());
    tcpi::TraceValue("R", "F", "ignored");  // tracing off: nothing
    tcpi::EnableTracing(port, port);
    ASSERT_TRUE(tcpi::IsTracing());
    EXPECT_EQ(tcpi::GetTracePort(), port);
    EXPECT_TRUE(log.Has("Tracing is enabled on port " + std::to_string(port) + "."));
    sockettest::RawPeer viewer(port);
    ASSERT_TRUE(viewer.IsConnected());
    // Let the server accept the viewer.
    sockettest::RunUntil(em, [] { return false; }, std::chrono::milliseconds(200));
    tcpi::TraceValue("ABC", "BID", "1.5");
    tcpi::TraceValue("ABC", "NOTE", std::string(600, 'v'));
    std::string received;
    ASSERT_TRUE(sockettest::RunUntil(em, [&] {
        received += viewer.ReadAvailable();
        return received.size() >= 15 + 511;
    }));
    EXPECT_EQ(received.substr(0, 15), "ABC BID = 1.5\r\n");
    EXPECT_EQ(received.size(), 15u + 511u);
    EXPECT_EQ(received.substr(received.size() - 2), "\r\n");
    // Every port taken: tracing stays off with the warning.
    tcpi::DisableTracing();
    EXPECT_FALSE(tcpi::IsTracing());
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0) {
        tcpi::EnableTracing(port, port);
        EXPECT_FALSE(tcpi::IsTracing());
        EXPECT_TRUE(log.Has("Cannot find a free TCP port to use for trace." + std::to_string(port) +
                            "->" + std::to_string(port) + "."));
    }
    close(fd);
    EXPECT_TRUE(sockettest::Drain(em));
}

}  // namespace
