// The System Manager's status and control: the machine figures, and, through the real Status
// Server to a fake Configuration Server, the server process groups, the fault-tolerance items
// and a Kernel restart asked for on the status link.

#include <PlexaroConst/NvlConst.h>
#include <ProcStatusKit/InfraStatusDataEP.h>

#include <gtest/gtest.h>

#include "FakeServerPeer.h"
#include "SysMgrHarness.h"
#include "SysMgrStsCtrl.h"
#include "SystemFigures.h"

namespace {

using namespace sysmgrtest;
using namespace std::chrono_literals;

constexpr std::int32_t c_sysMgr = nvlprocstatuskit::CInfraStatusDataEP::c_sourceSysMgr;

TEST(SysMgrFigures, ProcessorUsageAndProcessGroups) {
    CProcessorMeter meter;
    EXPECT_EQ(meter.Sample(true, 100, 1000), 0);   // the first sample
    EXPECT_EQ(meter.Sample(true, 150, 1100), 50);  // 50 busy of 100
    EXPECT_EQ(meter.Sample(false, 0, 0), 50);      // times not taken: the last valid figure
    EXPECT_EQ(meter.Sample(true, 400, 1200), 50);  // implausible (250 %): the last valid figure
    EXPECT_EQ(meter.Sample(true, 410, 1300), 10);

    CProcessorMeter live;
    live.Sample();
    const std::int32_t usage = live.Sample();
    EXPECT_GE(usage, 0);
    EXPECT_LE(usage, 100);
    EXPECT_GE(MemoryLoadPercent(), 1);
    EXPECT_LE(MemoryLoadPercent(), 100);
    EXPECT_GE(DiskUsagePercent(""), 0);
    EXPECT_LE(DiskUsagePercent("/nonexistent-folder"), 0);

    EXPECT_EQ(CSysMgrStsCtrl::GroupOf(CSysMgrMsg::eStatusServer), 4u);
    EXPECT_EQ(CSysMgrStsCtrl::GroupOf(CSysMgrMsg::eConfigServer), 3u);
    EXPECT_EQ(CSysMgrStsCtrl::GroupOf(CSysMgrMsg::eKernel), 2u);
    EXPECT_EQ(CSysMgrStsCtrl::GroupOf(7), 144u);
}

TEST(SysMgrStatus, AStatusClientSeesTheServersAndRestartsTheKernelThroughTheStatusServer) {
    SysMgrInstallation installation;
    fs::copy_file(PLEXARO_STATUSSERVER_PROGRAM, installation.Bin() / "PlexaroStatusServer",
                  fs::copy_options::overwrite_existing);
    kittest::FakeServerPeer configServer(nvlconst::GetStatusServerConfigStsConnection());
    auto sysMgr = installation.Start({"cmd"});

    ASSERT_TRUE(configServer.Accept()) << sysMgr->Output();
    ASSERT_TRUE(configServer.PumpUntil([&] { return configServer.HasProviderReady(c_sysMgr); }));

    // The Kernel's group and the system figures.
    configServer.Codec().OpenStatusDataSubscription(c_sysMgr, HierarchyItemID{1, 2}, false);
    configServer.Codec().OpenStatusDataSubscription(c_sysMgr, HierarchyItemID{1, 57}, false);
    ASSERT_TRUE(configServer.PumpUntil([&] {
        return configServer.Value("1.2.10000003") == "true" &&
               !configServer.Value("1.76").empty() && configServer.Value("1.76") != "0";
    })) << configServer.Value("1.2.10000003")
        << " " << configServer.Value("1.76");
    // The machine figures follow, one edit at a time.
    EXPECT_TRUE(configServer.PumpUntil([&] {
        const std::string memory = configServer.Value("1.70");
        return !memory.empty() && std::stoi(memory) > 0;
    })) << configServer.Value("1.70");

    // The fault-tolerance items, as the Configuration Server subscribes to them.
    configServer.Codec().OpenStatusDataSubscription(c_sysMgr, HierarchyItemID{1, 78}, false);
    ASSERT_TRUE(configServer.PumpUntil([&] { return configServer.Value("1.79") == "false"; }));
    EXPECT_EQ(configServer.Value("1.78"), "false");

    // The Kernel restart that a configuration change asks for.
    ASSERT_TRUE(WaitFor([&] { return installation.Starts("PlexaroKernel").size() == 1; }));
    configServer.Codec().SendCommand(c_sysMgr, 1300, 2, {},
                                     nvlstatus::CCommandTarget(std::vector<std::uint64_t>{1}));
    ASSERT_TRUE(configServer.PumpUntil([&] {
        return installation.Starts("PlexaroKernel").size() == 2;
    })) << installation.Log();
    ASSERT_TRUE(configServer.PumpUntil([&] { return !configServer.controlResponses.empty(); }));
    EXPECT_TRUE(configServer.controlResponses[0].second);
    EXPECT_EQ(installation.CountInLog("Received request to restart Plexaro Kernel."), 1u);

    sysMgr->Signal(SIGINT);
    EXPECT_EQ(sysMgr->Wait(), std::optional<int>(0)) << sysMgr->Output();
}

}  // namespace
