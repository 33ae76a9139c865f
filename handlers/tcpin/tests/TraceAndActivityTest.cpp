// The trace server on a real port with real viewers, and the activity log's files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "ActivityLog.h"
#include "SocketTestSupport.h"
#include "TraceServer.h"

using sockettest::RawPeer;
using sockettest::RunUntil;

namespace {

class TraceServerTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(sockettest::Drain(em_)); }

    sockettest::LogCapture log_;
    btl::BTLEventManager em_;
};

TEST_F(TraceServerTest, ViewersReceiveOneLinePerValueAndGoneViewersAreReaped) {
    // A private range of ports the kernel just handed out, so parallel tests do not meet.
    const int free = GCSocket::FindFreePort(20000, 60000);
    ASSERT_NE(free, 0);
    auto server = CTraceServer::Start(free, free + 200);
    ASSERT_NE(server, nullptr);
    EXPECT_GE(server->GetPort(), free);
    RawPeer a(server->GetPort());
    RawPeer b(server->GetPort());
    ASSERT_TRUE(RunUntil(em_, [&] { return server->GetViewerCount() == 2; }));
    server->TraceValue("R1", "BID", "1.5");
    std::string seenA, seenB;
    ASSERT_TRUE(RunUntil(em_, [&] {
        seenA += a.ReadAvailable();
        seenB += b.ReadAvailable();
        return seenA.size() >= 12 && seenB.size() >= 12;
    }));
    EXPECT_EQ(seenA, "R1 BID = 1.5\r\n");
    EXPECT_EQ(seenB, "R1 BID = 1.5\r\n");

    // A value too long for a line is cut, and the line still ends with CR LF.
    server->TraceValue("R1", "TEXT", std::string(2000, 'v'));
    seenA.clear();
    ASSERT_TRUE(RunUntil(em_, [&] {
        seenA += a.ReadAvailable();
        return seenA.size() >= CTraceServer::kMaxLine_chars;
    }));
    EXPECT_EQ(seenA.size(), CTraceServer::kMaxLine_chars);
    EXPECT_EQ(seenA.substr(seenA.size() - 2), "\r\n");

    b.Close();
    ASSERT_TRUE(RunUntil(em_, [&] {
        server->ReapViewers();
        return server->GetViewerCount() == 1;
    }));
    server->TraceValue("R2", "ASK", "2");
    seenA.clear();
    ASSERT_TRUE(RunUntil(em_, [&] {
        seenA += a.ReadAvailable();
        return seenA.size() >= 11;
    }));
    EXPECT_EQ(seenA, "R2 ASK = 2\r\n");
}

TEST_F(TraceServerTest, TakesTheFirstFreePortAndWarnsWhenNoneIsFree) {
    const int base = GCSocket::FindFreePort(30000, 60000);
    ASSERT_NE(base, 0);
    // Hold the first port of a two-port range: the second is taken.
    GCSocket holder;
    ASSERT_TRUE(holder.Listen(std::to_string(base).c_str()));
    if (GCSocket::FindFreePort(base + 1, base + 1) == 0) GTEST_SKIP() << "port in use";
    auto server = CTraceServer::Start(base, base + 1);
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->GetPort(), base + 1);
    EXPECT_EQ(CTraceServer::Start(base, base + 1), nullptr);
    EXPECT_TRUE(log_.Has("Cannot find a free TCP port to use for trace." + std::to_string(base) +
                         "->" + std::to_string(base + 1) + "."));
}

TEST(ActivityLogTest, WritesOneLinePerMessageAndRollsOverPastTheMaximum) {
    plexaro::testing::TempInstallation install;
    const std::string root = install.Root().string();
    CActivityLog log;
    log.Open(root, "TCPIN/../x", 1);
    // The handler name cannot lead the files out of the Logs folder.
    EXPECT_EQ(log.GetCurrentPath(), root + "/Logs/TCPIN_.._x_Activity_Current.log");
    EXPECT_EQ(log.GetArchivePath(), root + "/Logs/TCPIN_.._x_Activity_Archive.log");
    EXPECT_EQ(log.GetMaxSize(), 1048576);

    log.Write("InsertAck", "", "R1", {{"BID", "1.5"}, {"ASK", "2"}}, "127.0.0.1");
    log.Write("Ping", "", "", {}, "127.0.0.1");
    const std::string text = plexaro::testing::ReadFile(log.GetCurrentPath());
    const std::regex lines(
        "\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d IPAddr=127\\.0\\.0\\.1 Func=InsertAck Param= "
        "Record=R1 Values=\\(BID=1\\.5\\)\\(ASK=2\\)\r\n"
        "\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d IPAddr=127\\.0\\.0\\.1 Func=Ping Param= "
        "Record= Values=\r\n");
    EXPECT_TRUE(std::regex_match(text, lines)) << text;

    // Lines of about 1 KiB: the line that crosses 1 MiB ends the archive.
    const std::string value(1000, 'v');
    for (int i = 0; i < 2000 && !std::filesystem::exists(log.GetArchivePath()); ++i)
        log.Write("Insert", "", "R1", {{"F", value}}, "127.0.0.1");
    ASSERT_TRUE(std::filesystem::exists(log.GetArchivePath()));
    EXPECT_GT(std::filesystem::file_size(log.GetArchivePath()), 1048576u);
    EXPECT_EQ(std::filesystem::file_size(log.GetCurrentPath()), 0u);

    // A new log for the same handler empties the current file; the archive stays.
    log.Write("Ping", "", "", {}, "127.0.0.1");
    CActivityLog reopened;
    reopened.Open(root, "TCPIN/../x", 10);
    EXPECT_EQ(std::filesystem::file_size(reopened.GetCurrentPath()), 0u);
    EXPECT_TRUE(std::filesystem::exists(reopened.GetArchivePath()));
}

}  // namespace
