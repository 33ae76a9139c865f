// PlexaroStatusServer as a process in a private installation: it writes the log entries that
// another process forwards, relays status and commands between the servers' status links
// (in-process kits for the Kernel and the System Manager, a fake Configuration Server), and
// stops cleanly on SIGTERM, taking no action on the supervisor's stop-request signal.

#include "KitHarness.h"

#include <ProcStatusKit/KernelStatusManager.h>
#include <ProcStatusKit/SysMgrStatusManager.h>

#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLLogging.h>
#include <Brantel/BTLWaitableTimer.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/LoggingProc.h>
#include <PlexaroTesting/ChildProcess.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

namespace {

using namespace kittest;
using nvlprocstatuskit::CInfraStatusDataEP;
using nvlprocstatuskit::CProcStatusKit;

constexpr std::int32_t c_sysMgr = CInfraStatusDataEP::c_sourceSysMgr;
constexpr std::int32_t c_kernel = CInfraStatusDataEP::c_sourceKernel;

bool Has(const RecordingSinks& sinks, const std::string& call) {
    const auto calls = sinks.Calls();
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    return done();
}

// Everything the Status Server has written to its log files so far.
std::string StatusServerLog(const plexaro::testing::TempInstallation& install) {
    std::string all;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(install.Root(), error)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.find("PlexaroStatusServer") != std::string::npos)
            all += plexaro::testing::ReadFile(entry.path());
    }
    return all;
}

struct StatusServerProcess {
    StatusServerProcess() : child(PLEXARO_STATUSSERVER_PROGRAM, {PLEXARO_STATUSSERVER_PROGRAM}) {}
    plexaro::testing::ChildProcess child;
};

TEST(StatusServerProcess, WritesTheLogEntriesAnotherProcessForwards) {
    plexaro::testing::TempInstallation install;
    StatusServerProcess server;

    // The Status Server's logging address exists once it listens.
    ASSERT_TRUE(Eventually([&] {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(install.RunDir(), error))
            if (entry.path().filename().string().find("stsvrlog") != std::string::npos) return true;
        return false;
    }));

    // This test process forwards its log as a server process does, from an event loop of its
    // own.
    btl::InitializeLoggingDir("ForwarderTest", false, install.Path("testlogs").c_str(), true,
                              false);
    nvllog::CLoggingProc* forwarder = nvllog::CLoggingProc::Instance();
    {
        std::unique_ptr<btl::BTLEventManager> events;
        std::promise<void> started;
        // The forwarder belongs to its loop: the loop itself looks whether it is connected.
        std::atomic<bool> connected{false};
        struct ConnectedCheck : btl::IBTLEventManagerSink {
            bool OnObjectSignalled(const btl::IBTLKernelObject*) override {
                flag->store(forwarder->IsConnected());
                return true;
            }
            nvllog::CLoggingProc* forwarder;
            std::atomic<bool>* flag;
        } check;
        check.forwarder = forwarder;
        check.flag = &connected;
        std::thread loop([&] {
            events = std::make_unique<btl::BTLEventManager>();
            forwarder->Start("ForwarderTest", events.get(), nullptr);
            btl::BTLWaitableTimer timer;
            timer.Set(-100000, 10, false);
            events->RegisterObject(&timer, &check);
            started.set_value();
            events->Run();
            events->UnregisterObject(&timer);
            forwarder->Stop();
        });
        started.get_future().wait();
        EXPECT_TRUE(Eventually([&] { return connected.load(); }));
        btl::LogWarn("a line for the Status Server %d", 42);
        btl::LogErr("an error for the Status Server");
        EXPECT_TRUE(Eventually([&] {
            const std::string log = StatusServerLog(install);
            return log.find("[ForwarderTest] a line for the Status Server 42") !=
                       std::string::npos &&
                   log.find("[ForwarderTest] an error for the Status Server") != std::string::npos;
        })) << StatusServerLog(install);
        events->Stop();
        loop.join();
    }
    nvllog::CLoggingProc::DestroyInstance();
    btl::ShutdownLogging();

    server.child.Signal(SIGTERM);
    EXPECT_EQ(server.child.Wait(20s), std::optional<int>(0));
    EXPECT_NE(StatusServerLog(install).find("Shutdown completed. Exit Code = 0"),
              std::string::npos);
}

TEST(StatusServerProcess, RelaysStatusAndCommandsBetweenTheServers) {
    plexaro::testing::TempInstallation install;
    RecordingSinks kernelSinks;
    RecordingSinks sysMgrSinks;
    KitThread kernel(nvlprocstatuskit::eProcessKernel, kernelSinks);
    KitThread sysMgr(nvlprocstatuskit::eProcessSysMgr, sysMgrSinks);
    kernel.Run([](CProcStatusKit& k) {
        k.GetKernelStatusManager()->AddHandler(0);
        k.GetKernelStatusManager()->SetHandlerName(0, "H0");
    });
    FakeServerPeer configServer(nvlconst::GetStatusServerConfigStsConnection());
    StatusServerProcess server;
    ASSERT_TRUE(configServer.Accept());

    // The Kernel learns of the System Manager and follows its fault-tolerance items.
    sysMgr.Run(
        [](CProcStatusKit& k) { k.GetSysMgrStatusManager()->EditItem(std::uint64_t{79}, true); });
    ASSERT_TRUE(
        configServer.PumpUntil([&] { return Has(kernelSinks, "OnFTOLActivatedNotify 1"); }));

    // The Configuration Server sees both servers, reads the Kernel's handler group and asks for
    // a handler restart and a Kernel restart.
    ASSERT_TRUE(configServer.PumpUntil([&] {
        return configServer.HasProviderReady(c_kernel) && configServer.HasProviderReady(c_sysMgr);
    }));
    configServer.Codec().OpenStatusDataSubscription(c_kernel, HierarchyItemID{1, 2}, false);
    ASSERT_TRUE(configServer.PumpUntil([&] { return configServer.Value("1.2.0.133") == "'H0'"; }));
    kernel.Run([](CProcStatusKit& k) {
        k.GetKernelStatusManager()->UpdateHandlerGroupItem(0, CKernelStatusManager::c_itemRunning,
                                                           true);
    });
    ASSERT_TRUE(configServer.PumpUntil([&] { return configServer.Value("1.2.0.61") == "true"; }));

    configServer.Codec().SendCommand(
        c_kernel, 1, 2, {}, nvlstatus::CCommandTarget(std::vector<std::uint64_t>{1, 2, 0}));
    configServer.Codec().SendCommand(c_sysMgr, 1300, 2, {},
                                     nvlstatus::CCommandTarget(std::vector<std::uint64_t>{1}));
    ASSERT_TRUE(configServer.PumpUntil(
        [&] { return Has(kernelSinks, "RestartHandler 0") && Has(sysMgrSinks, "RestartKernel"); }));
    ASSERT_TRUE(configServer.PumpUntil([&] { return configServer.controlResponses.size() == 2; }));

    // The stop-request signal changes nothing; SIGTERM ends it cleanly.
    ::sigqueue(server.child.Pid(), SIGRTMIN, sigval{});
    EXPECT_EQ(server.child.Wait(300ms), std::nullopt);
    server.child.Signal(SIGTERM);
    EXPECT_EQ(server.child.Wait(20s), std::optional<int>(0));
}

}  // namespace
