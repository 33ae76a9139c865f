// The log forwarder through a real local link: entries reach a logging listener in the private
// run folder with the connection name, levels are counted for the counter sink whether or not
// the link is up, protocol entries are neither forwarded nor counted, and Stop detaches it.

#include <PlexaroCore/LoggingProc.h>

#include <Brantel/BTLEndpointAcceptors.h>
#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLLogging.h>
#include <Brantel/BTLWaitableTimer.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "PlexaroTesting/RunUntil.h"

namespace {

struct Received {
    std::vector<std::string> entries;  // "source|level|text"
};

// The Status Server's side of the logging link, as far as the test needs it.
class MonitorEndpoint final : public nvllog::ILogMonitorSink {
public:
    struct InitParams {
        Received* received;
    };
    explicit MonitorEndpoint(InitParams params) : m_received(params.received) {}
    void Init_(IEndpointOwner* owner, btl::IBTLIpcIO* channel) {
        m_owner = owner;
        m_codec = std::make_unique<nvllog::CLogMonitorCodec>(channel, this);
    }
    void TimerTick_() {}
    void OnLogMsg(const char* source, int32_t level, int64_t, const char* text) override {
        m_received->entries.push_back(std::string(source) + "|" + std::to_string(level) + "|" +
                                      text);
    }
    void OnLogLinkClosed(btl::BTLIpcMsgDriverEx*) override {
        if (m_owner != nullptr) std::exchange(m_owner, nullptr)->OnEndpointClosed();
    }

private:
    Received* m_received;
    IEndpointOwner* m_owner = nullptr;
    std::unique_ptr<nvllog::CLogMonitorCodec> m_codec;
};

struct CountSink : nvllog::ILogEventCountSink {
    void OnLogEventCount(bool isError, uint32_t count) override {
        calls.emplace_back(isError, count);
    }
    std::vector<std::pair<bool, uint32_t>> calls;
};

class LoggingProcTest : public ::testing::Test {
protected:
    void SetUp() override {
        nvlconst::DestroyInstance();
        btl::InitializeLoggingDir("LoggingProcTest", false, install_.Path("logs").c_str(), true,
                                  false);
        btl::SetLoggingLevel(4);
    }
    void TearDown() override {
        nvllog::CLoggingProc::DestroyInstance();
        btl::ShutdownLogging();
        nvlconst::DestroyInstance();
    }

    plexaro::testing::TempInstallation install_;
    btl::BTLEventManager em_;
};

TEST_F(LoggingProcTest, ForwardsEntriesWithTheConnectionName) {
    Received received;
    TSingleClientAcceptor<MonitorEndpoint> listener(
        "stsvrlog", &em_, btl::BTLIpcAddress(nvlconst::GetStatusServerLoggingIntConnection()),
        MonitorEndpoint::InitParams{&received});
    nvllog::CLoggingProc* proc = nvllog::CLoggingProc::Instance();
    proc->Start("PlexaroKernel", &em_, nullptr);
    ASSERT_TRUE(proc->HasConnector());
    ASSERT_TRUE(RunUntil(em_, [&] { return proc->IsConnected(); }));

    btl::LogInfo("first %d", 1);
    btl::LogProto("protocol entries stay local");
    btl::LogErr("100%% bad");
    ASSERT_TRUE(RunUntil(em_, [&] { return received.entries.size() >= 2; }));
    const std::vector<std::string> expected = {"PlexaroKernel|3|first 1",
                                               "PlexaroKernel|2|100% bad"};
    // Entries logged by the link itself ("Opened connection ...") may come first.
    std::vector<std::string> tail(received.entries.end() - 2, received.entries.end());
    EXPECT_EQ(tail, expected);
    for (const std::string& entry : received.entries) {
        EXPECT_EQ(entry.find("protocol entries"), std::string::npos);
    }
}

TEST_F(LoggingProcTest, CountsErrorsAndWarningsWithoutALink) {
    CountSink sink;
    nvllog::CLoggingProc* proc = nvllog::CLoggingProc::Instance();
    proc->Start("PlexaroKernel", &em_, &sink);
    sink.calls.clear();  // the failed first attempt may have warned

    struct Case {
        const char* what;
        std::function<void()> log;
    };
    const Case cases[] = {
        {"error", [] { btl::LogErr("e1"); }}, {"warn", [] { btl::LogWarn("w1"); }},
        {"info", [] { btl::LogInfo("i"); }},  {"proto", [] { btl::LogProto("p"); }},
        {"error", [] { btl::LogErr("e2"); }}, {"warn", [] { btl::LogWarn("w2"); }},
        {"mesg", [] { btl::LogMsg("m"); }},
    };
    for (const Case& c : cases) c.log();

    const std::vector<std::pair<bool, uint32_t>> expected = {
        {true, 1}, {false, 1}, {true, 2}, {false, 2}};
    EXPECT_EQ(sink.calls, expected);
    EXPECT_EQ(proc->GetErrorCount(), 2u);

    proc->Stop();
    EXPECT_FALSE(proc->HasConnector());
    btl::LogErr("after stop");
    EXPECT_EQ(sink.calls.size(), expected.size());

    // A new start counts from zero again.
    proc->Start("PlexaroKernel", &em_, &sink);
    sink.calls.clear();
    btl::LogErr("e");
    ASSERT_EQ(sink.calls.size(), 1u);
    EXPECT_EQ(sink.calls[0], std::make_pair(true, 1u));
}

}  // namespace
