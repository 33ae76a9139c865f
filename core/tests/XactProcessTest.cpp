// Two real handler processes exchange handler data through a small router built on the routing
// frame, over local channels: each replica equals its source after an image and a stream of
// updates, each tear-off reaches only the recipients it names, and the protocol trace lines
// are written when the switches are on.

#include <PlexaroConst/NvlConst.h>
#include <PlexaroCoreTesting/TestKernelRouter.h>

#include <PlexaroTesting/ChildProcess.h>
#include <PlexaroTesting/TempInstallation.h>

#include <Brantel/BTLRegistryKey.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using plexaro::testing::ChildProcess;
using plexaro::testing::ReadFile;
using plexaro::testing::TempInstallation;

constexpr auto c_deadline = std::chrono::seconds(60);

// The router on a thread of this process.
class RouterThread {
public:
    explicit RouterThread(const std::string& address)
        : m_thread([this, address] { m_ok = m_loop.Run(address); }) {
        const auto deadline = std::chrono::steady_clock::now() + c_deadline;
        while (!m_loop.IsListening() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~RouterThread() {
        m_loop.Stop();
        m_thread.join();
    }
    nvldata::testing::CRouterLoop& Loop() { return m_loop; }

private:
    nvldata::testing::CRouterLoop m_loop;
    bool m_ok = false;
    std::thread m_thread;
};

bool WaitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + c_deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string Trim(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

TEST(XactProcesses, ReplicasFollowTheirSourceThroughTheRouter) {
    TempInstallation install;
    {
        btl::BTLRegistryKey core(btl::HKEY_LOCAL_MACHINE, nvlconst::GetCoreBaseRegKey(), true,
                                 true);
        core.WriteDWORD(1, nvlconst::GetCoreRegValueDataProtoLog());
    }
    const std::string address = "lx:localhost:xactrouter";
    const std::string peer = PLEXARO_XACT_PEER;
    auto path = [&](const std::string& name) { return install.Path(name).string(); };

    RouterThread router(address);
    ASSERT_TRUE(router.Loop().IsListening());
    ChildProcess nine(
        peer, {peer, "replica", address, "9", path("r9.dump"), path("r9.golden"), path("logs9")});
    ChildProcess twelve(
        peer, {peer, "replica", address, "12", path("r12.dump"), path("r12.golden"), "-"});
    ASSERT_TRUE(WaitUntil([&] { return router.Loop().Router().GetLinkedCount() == 2; }));
    ChildProcess source(
        peer, {peer, "source", address, "3", "9,12", "9", "300", path("src.dump"), path("logs3")});

    EXPECT_EQ(source.Wait(c_deadline), 0);
    EXPECT_EQ(nine.Wait(c_deadline), 0);
    EXPECT_EQ(twelve.Wait(c_deadline), 0);

    const std::string full = ReadFile(path("src.dump"));
    const std::string open = ReadFile(path("src.dump.open"));
    ASSERT_NE(full.find("recordset Secret"), std::string::npos);
    ASSERT_EQ(open.find("recordset Secret"), std::string::npos);
    EXPECT_EQ(ReadFile(path("r9.dump")), full);
    EXPECT_EQ(ReadFile(path("r12.dump")), open);

    // The tear-off example, delivered by the router from handler 3.
    EXPECT_EQ(Trim(ReadFile(path("r9.golden"))), "83 41 42 43");
    EXPECT_EQ(Trim(ReadFile(path("r12.golden"))), "83 41 43");

    const std::string sent = ReadFile(path("logs3/XactSource_Current.log"));
    const std::string received = ReadFile(path("logs9/XactReplica9_Current.log"));
    EXPECT_NE(sent.find("SEND  CHandlerDataCodec::Send( recips: [9+12], xacttype: type_DataImage, "
                        "xact: ["),
              std::string::npos);
    EXPECT_NE(sent.find("SEND  CHandlerDataCodec::HandlerReady( dest: 12, response: true )"),
              std::string::npos);
    EXPECT_NE(received.find("RECV  CHandlerDataCodec::OnSend( sender: 3, xacttype: "
                            "type_DataImage, xact: ["),
              std::string::npos);
    EXPECT_NE(received.find("<Add Handler Src>"), std::string::npos);
}

}  // namespace
