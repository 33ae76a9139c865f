// The real PlexaroConfigServer in a private installation, with test consumers on real sockets:
// the Kernel's initial image, a handler's own image with its server-assigned values, a link
// that sends nonsense being dropped alone, and an unusable active file set aside.

#include <Brantel/BTLRegistryKey.h>
#include <HcdKit/HcdManager.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroTesting/ChildProcess.h>
#include <PlexaroTesting/TempInstallation.h>
#include <XmlConfigStore/XmlConfigStore.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ConsumerPeer.h"
#include "HCDLookupImpl.h"
#include "TestConfig.h"

namespace {

namespace fs = std::filesystem;
using cfgsrvtest::ConsumerPeer;
using plexaro::testing::ReadFile;
using H = nvlcfg::CHandler;
using RS = nvlcfg::CRecordSet;

class ProviderLinkProcessTest : public ::testing::Test {
protected:
    ProviderLinkProcessTest() {
        nvlconst::DestroyInstance();
        logFile_ = nvlconst::GetFileLocationLogs() + "PlexaroConfigServer_Current.log";
        folder_ = install_.Path("config").string() + "/";
        fs::create_directories(folder_);
        address_ = "tcp:localhost:" + std::to_string(cfgsrvtest::FreeTcpPort());
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetConfigServerBaseRegKey(),
                                true, true);
        key.WriteString(folder_, "Folder");
        key.WriteString(address_, "ServerListenOn");
        key.WriteString("tcp:localhost:" + std::to_string(cfgsrvtest::FreeTcpPort()),
                        "GuiListenOn");
    }
    ~ProviderLinkProcessTest() override {
        CHcdManager::DestroyInstance();
        nvlconst::DestroyInstance();
    }

    void WriteActiveFile() { ASSERT_TRUE(cfgsrvtest::WriteActiveFile(folder_ + "active.xml")); }

    void StartServer() {
        server_ = std::make_unique<plexaro::testing::ChildProcess>(
            PLEXARO_CONFIGSERVER_PROGRAM,
            std::vector<std::string>{PLEXARO_CONFIGSERVER_PROGRAM, "cmd"});
        ASSERT_TRUE(WaitForLog("Listening for Kernel/Handler connections on [" + address_ + "]."))
            << ReadFile(logFile_);
    }

    void StopServer() {
        server_->Signal(SIGTERM);
        EXPECT_EQ(server_->Wait(std::chrono::seconds(60)), std::optional<int>(0));
    }

    bool WaitForLog(const std::string& text) {
        for (int i = 0; i < 3000; ++i) {
            if (ReadFile(logFile_).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    plexaro::testing::TempInstallation install_;
    std::string logFile_;
    std::string folder_;
    std::string address_;
    std::unique_ptr<plexaro::testing::ChildProcess> server_;
};

int32_t Int(const nvlcfg::CHandler& handler, unsigned int id) {
    return handler.Properties().GetPropertyLong(id);
}

TEST_F(ProviderLinkProcessTest, TheKernelAndAHandlerReceiveTheirImages) {
    WriteActiveFile();
    StartServer();

    ConsumerPeer kernel(address_);
    kernel.Subscribe(nvlcfg::SubscrKernel, "Kernel");
    ASSERT_TRUE(kernel.WaitForPublishes(1));
    const cfgsrvtest::Publish& image = kernel.At(0);
    EXPECT_EQ(image.type, nvlcfg::PublishImage);
    // IDs 0 to n-1 in the configuration's order, each with its class and kind.
    std::set<int32_t> ids;
    for (const H& handler : image.config->Handlers()) {
        ids.insert(Int(handler, H::rt_HandId));
        const std::string& className = handler.Properties().GetPropertyString(H::Class);
        EXPECT_EQ(Int(handler, H::rt_Type),
                  static_cast<int32_t>(
                      CHcdManager::Instance()->GetHcdIdentity(className)->GetHandlerType()))
            << handler.GetName();
        EXPECT_NE(Int(handler, H::rt_Type) & (className == "TESTO" ? 2 : 1), 0);
        EXPECT_EQ(handler.RecordSets().GetCount(), 0u);
    }
    EXPECT_EQ(ids, (std::set<int32_t>{0, 1, 2}));

    ConsumerPeer handler(address_);
    handler.Subscribe(nvlcfg::SubscrHandler, "OutA");
    ASSERT_TRUE(handler.WaitForPublishes(1));
    const nvlcfg::CConfig& own = *handler.At(0).config;
    ASSERT_EQ(own.Handlers().GetCount(), 1u);
    const H* out = own.Handlers().FindByName("OutA");
    ASSERT_NE(out, nullptr);
    EXPECT_FALSE(out->Properties().IsPropertyNull(H::rt_HandId));
    EXPECT_FALSE(out->Properties().IsPropertyNull(H::FtolAllocatedPorts));
    const RS* pages = out->RecordSets().FindByName("Pages");
    ASSERT_NE(pages, nullptr);
    EXPECT_FALSE(pages->Properties().IsPropertyNull(RS::rt_RecSetId));
    // The page size of page type 2 of the class.
    PageTypeInfo* table = nullptr;
    CHcdManager::Instance()->GetHcdWrapper("TESTO")->GetGeneric()->GetPageTypeInfo(table);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(pages->Properties().GetPropertyLong(RS::rt_PageHeight), table[2].rows);
    EXPECT_EQ(pages->Properties().GetPropertyLong(RS::rt_PageWidth), table[2].columns);

    // The input handler's image names the handlers that take its records.
    ConsumerPeer input(address_);
    input.Subscribe(nvlcfg::SubscrHandler, "InB");
    ASSERT_TRUE(input.WaitForPublishes(1));
    const RS* quotes =
        input.At(0).config->Handlers().FindByName("InB")->RecordSets().FindByName("Quotes");
    ASSERT_NE(quotes, nullptr);
    const nvlcfg::CRecord* euro = quotes->Records().FindByName("EUR=");
    ASSERT_NE(euro, nullptr);
    ASSERT_FALSE(euro->Properties().IsPropertyNull(nvlcfg::CRecord::rt_Handlers))
        << input.At(0).text;
    uint64_t count = 0;
    const int32_t* takers =
        euro->Properties().GetPropertyArray(nvlcfg::CRecord::rt_Handlers, count);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(takers[0], Int(*image.config->Handlers().FindByName("OutA"), H::rt_HandId));

    // An unknown handler name gets nothing; the link stays up.
    ConsumerPeer stranger(address_);
    stranger.Subscribe(nvlcfg::SubscrHandler, "NoSuchHandler");
    ASSERT_TRUE(
        WaitForLog("Request for initial handler config of unknown handler [NoSuchHandler]."));
    EXPECT_EQ(stranger.PublishCount(), 0u);
    StopServer();
}

TEST_F(ProviderLinkProcessTest, ALinkThatSendsNonsenseIsDroppedAlone) {
    WriteActiveFile();
    StartServer();
    ConsumerPeer good(address_);
    good.Subscribe(nvlcfg::SubscrHandler, "InB");
    ASSERT_TRUE(good.WaitForPublishes(1));

    ConsumerPeer bad(address_);
    bad.SendRaw("this is not a framed message driver at all");
    EXPECT_TRUE(bad.WaitForClose());

    // A well-framed subscribe with a body too short for its fields.
    ConsumerPeer shortBody(address_);
    const char frame[] = {'\x04', '\x82', '\x04', '\x00', '\xE6', '\x01', '\x00'};
    shortBody.SendRaw(std::string("BTLIpcMsgDriverEx Version 1.0") +
                      std::string(frame, sizeof(frame)));
    EXPECT_TRUE(shortBody.WaitForClose());

    good.Subscribe(nvlcfg::SubscrHandler, "InB");
    ASSERT_TRUE(good.WaitForPublishes(2));
    EXPECT_FALSE(good.IsClosed());
    EXPECT_FALSE(server_->Wait(std::chrono::milliseconds(0)).has_value());
    StopServer();
}

TEST_F(ProviderLinkProcessTest, AnUnusableActiveFileIsSetAsideAndTheServerRunsEmpty) {
    std::ofstream(folder_ + "active.xml") << "<config><handler name=";
    StartServer();
    bool setAside = false;
    for (const auto& entry : fs::directory_iterator(folder_))
        setAside |= entry.path().filename().string().rfind("Invalid_Config_", 0) == 0;
    EXPECT_TRUE(setAside);

    ConsumerPeer kernel(address_);
    kernel.Subscribe(nvlcfg::SubscrKernel, "Kernel");
    ASSERT_TRUE(kernel.WaitForPublishes(1));
    EXPECT_EQ(kernel.At(0).config->Handlers().GetCount(), 0u);
    StopServer();
}

TEST_F(ProviderLinkProcessTest, AClassThatNoPlugInDefinesStopsStartUpAndKeepsTheFile) {
    WriteActiveFile();
    std::string text = ReadFile(folder_ + "active.xml");
    const std::string from = "name=\"OutC\" class=\"TESTO\"";
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, from.size(), "name=\"OutC\" class=\"NOSUCH\"");
    std::ofstream(folder_ + "active.xml", std::ios::trunc) << text;

    plexaro::testing::ChildProcess server(PLEXARO_CONFIGSERVER_PROGRAM,
                                          {PLEXARO_CONFIGSERVER_PROGRAM, "cmd"});
    EXPECT_EQ(server.Wait(std::chrono::seconds(60)), std::optional<int>(128));
    const std::string log = ReadFile(logFile_);
    EXPECT_NE(log.find("Handler [OutC] could not be added. Class [NOSUCH] is unsupported."),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Unable to load active configuration file [" + folder_ + "active.xml]."),
              std::string::npos);
    EXPECT_NE(log.find("Initialisation of Plexaro Configuration service failed."),
              std::string::npos);
    EXPECT_EQ(ReadFile(folder_ + "active.xml"), text);
}

}  // namespace
