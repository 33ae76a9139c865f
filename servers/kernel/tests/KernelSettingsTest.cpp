// The Kernel's registry settings and its thread tables, read from a private registry.

#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "KernelTables.h"
#include "RegConfig.h"
#include "StatusAcceptor.h"

namespace {

class KernelSettingsTest : public ::testing::Test {
protected:
    KernelSettingsTest() { nvlconst::DestroyInstance(); }
    ~KernelSettingsTest() override {
        CRegConfig::DestroyInstance();
        nvlconst::DestroyInstance();
    }
    btl::BTLRegistryKey KernelKey() {
        return btl::BTLRegistryKey(btl::HKEY_LOCAL_MACHINE, nvlconst::GetKernelBaseRegKey(), true,
                                   true);
    }

    plexaro::testing::TempInstallation install_;
};

TEST_F(KernelSettingsTest, NoKeyKeepsTheDefaults) {
    CRegConfig* settings = CRegConfig::Instance();
    EXPECT_FALSE(settings->Load());
    EXPECT_FALSE(settings->IsDebugLogging());
    EXPECT_FALSE(settings->IsProtocolLogging());
    EXPECT_EQ(settings->GetStrategy(), "");
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(settings->GetQueueSize(i), 16u);
    EXPECT_FALSE(settings->IsMetricsEnabled());
    EXPECT_FALSE(settings->IsOvrelMode());
}

TEST_F(KernelSettingsTest, NoKeyResolvesTheDefaultStatusAddresses) {
    // Resolved only: the acceptors are not started, so the machine's ports stay untouched.
    struct Case {
        uint32_t kind;
        const char* port;
    };
    const Case cases[] = {{CStatusAcceptor::eStatusData, "9403"},
                          {CStatusAcceptor::eStatusControl, "9404"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        CStatusAcceptor acceptor(c.kind);
        EXPECT_EQ(acceptor.GetAddress().GetProtocol(), btl::BTLIpcAddress::eProtocolTcp);
        EXPECT_EQ(std::string(acceptor.GetAddress().GetPort()), c.port);
    }
}

TEST_F(KernelSettingsTest, StatusAddressesComeFromTheKey) {
    KernelKey().WriteString("tcp:127.0.0.1:45001", nvlconst::GetKernelRegValueStatusDataAddress());
    CStatusAcceptor acceptor(CStatusAcceptor::eStatusData);
    EXPECT_EQ(std::string(acceptor.GetAddress().GetPort()), "45001");
    EXPECT_EQ(std::string(CStatusAcceptor(CStatusAcceptor::eStatusControl).GetAddress().GetPort()),
              "9404");
}

TEST_F(KernelSettingsTest, ValuesAreReadByTheirTypes) {
    btl::BTLRegistryKey key = KernelKey();
    key.WriteDWORD(2, "LogDebug");
    key.WriteDWORD(0, "LogProto");
    key.WriteDWORD(7, "Strategy");  // the wrong type: ignored
    key.WriteDWORD(0, "MsgDriverQueueSize_Handler_Data");
    key.WriteDWORD(5, "MsgDriverQueueSize_Handler_StsCtrl");
    key.WriteString("64", "MsgDriverQueueSize_Status_StsData");
    key.WriteDWORD(1, "MetricsEnabled");

    CRegConfig* settings = CRegConfig::Instance();
    EXPECT_TRUE(settings->Load());
    EXPECT_TRUE(settings->IsDebugLogging());
    EXPECT_FALSE(settings->IsProtocolLogging());
    EXPECT_EQ(settings->GetStrategy(), "");
    EXPECT_EQ(settings->GetQueueSize(0), 16u);
    EXPECT_EQ(settings->GetQueueSize(2), 5u);
    EXPECT_EQ(settings->GetQueueSize(3), 16u);
    EXPECT_TRUE(settings->IsMetricsEnabled());
}

TEST_F(KernelSettingsTest, OnlyExactlyLiteGivesTheLiteTables) {
    struct Case {
        const char* strategy;
        std::vector<std::string> threads;
        uint32_t configLinkThread;
    };
    const std::vector<std::string> lite = {"Data/Feedback", "Status", "Handler Process",
                                           "HTTP Sts/Cfg"};
    const std::vector<std::string> standard = {
        "Handler Data", "Handler Status", "Handler Process", "HTTP Status",
        "Status Tool",  "Config Link",    "Status/Control",  "Handler Feedback"};
    const Case cases[] = {
        {"lite", lite, 3}, {"Lite", standard, 5}, {"lite ", standard, 5}, {"", standard, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strategy);
        thrdpool::CThreadPoolConfig config;
        LoadKernelTables(config, c.strategy);
        std::vector<std::string> names;
        for (const auto& t : config.m_threads) names.push_back(t.name);
        EXPECT_EQ(names, c.threads);
        ASSERT_EQ(config.m_tasks.size(), 12u);
        EXPECT_EQ(config.m_tasks[eTaskConfigLink].threadDefinitionId, c.configLinkThread);
        EXPECT_EQ(config.m_tasks[eTaskKernelStsCtrl].name, "Kernel StsCtrl");
    }
}

}  // namespace
