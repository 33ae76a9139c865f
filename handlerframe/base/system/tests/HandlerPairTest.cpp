// The minimal pair of handlers end to end, as four processes' worth of real links: the fake
// Configuration Server and the fake Kernel in this process, ScriptInHand (ID 1) and
// PrintOutHand (ID 2) as programs. What the input handler writes into layer 1 of its records
// comes out of layer 0 of the output handler's mapped records: images on link-up, updates,
// restarts, configuration changes while data flows, and suspension.

#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroTestPeers/FakeConfigServer.h>
#include <PlexaroTestPeers/FakeKernelDataLinks.h>
#include <PlexaroTestPeers/HandlerProcess.h>
#include <PlexaroTesting/FileDrop.h>
#include <PlexaroTesting/TempInstallation.h>
#include <XmlConfigStore/FullTickProps.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using plexaro::testing::DropFile;

using namespace std::chrono_literals;
using plexaro::testing::FakeConfigServer;
using plexaro::testing::FakeHandler;
using plexaro::testing::FakeKernelDataLinks;
using plexaro::testing::HandlerProcess;
using plexaro::testing::TempInstallation;

// The handlers' links retry every 10 s.
constexpr auto kReconnect = 45s;
constexpr auto kSoon = 20s;

FakeHandler InputHandler() {
    return FakeHandler{"In",
                       1,
                       1,
                       {{"Prices", {"BID", "ASK", "NOTE", "SPARE"}, {"EUR=", "GBP="}},
                        {"Alt", {"BID"}, {"EUR=", "GBP="}}}};
}

FakeHandler OutputHandler() {
    plexaro::testing::FakeRecordSet quotes{"Quotes", {}, {"EUR", "GBP"}};
    quotes.sources = {{"S1", "In", "Prices"}};
    quotes.mappedFields = {{"BID", "S1", "BID"}, {"ASK", "S1", "ASK"}};
    quotes.mappings = {{"EUR", "S1", "EUR="}, {"GBP", "S1", "GBP="}};
    plexaro::testing::FakeRecordSet page{"Page", {}, {"P1"}};
    page.sources = {{"S1", "In", "Prices"}};
    page.mappedFields = {{"WIN", "S1", "NOTE", 1, 10, 5}};
    page.mappings = {{"P1", "S1", "EUR="}};
    page.pageBased = true;
    page.pageWidth = 20;
    page.pageHeight = 2;
    return FakeHandler{"Out", 2, 2, {quotes, page}};
}

class HandlerPair : public ::testing::Test {
protected:
    void SetUp() override {
        plexaro::testing::SetConfigServerAddress(server.Address());
        for (const char* name : {"In", "Out"}) {
            plexaro::testing::SetHandlerLogLevel(name, 5);
            btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetHandlerRegKey(name), true,
                                    true);
            key.WriteDWORD(1, "LogProto");
        }
        btl::BTLRegistryKey core(btl::HKEY_LOCAL_MACHINE, nvlconst::GetCoreBaseRegKey(), true,
                                 true);
        core.WriteDWORD(1, nvlconst::GetCoreRegValueDataProtoLog());
        server.SetHandlers({InputHandler(), OutputHandler()});
        setenv("PLEXARO_TEST_FEED", feed.c_str(), 1);
        setenv("PLEXARO_TEST_CONTROL", control.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("PLEXARO_TEST_FEED");
        unsetenv("PLEXARO_TEST_CONTROL");
        unsetenv("PLEXARO_TEST_BENCH");
    }

    std::unique_ptr<HandlerProcess> StartIn() {
        return std::make_unique<HandlerProcess>("ScriptInHand", 1, "In");
    }
    std::unique_ptr<HandlerProcess> StartOut() {
        return std::make_unique<HandlerProcess>("PrintOutHand", 2, "Out");
    }
    void Stop(std::unique_ptr<HandlerProcess>& handler) {
        ASSERT_TRUE(handler->SendStop(5000));
        EXPECT_EQ(0, handler->Wait(kSoon)) << handler->Log();
        handler.reset();
    }
    // Publishes a change of the configuration; each handler receives its own part.
    void PublishUpdate(const std::function<void(nvlcfg::CConfigXact&)>& build,
                       const nvlcfg::CImageNotificationList* notifications = nullptr) {
        server.Publish(build, nvlcfg::PublishUpdate, notifications);
    }
    // The input handler subscribes first.
    void StartInThenOut(std::unique_ptr<HandlerProcess>& in, std::unique_ptr<HandlerProcess>& out) {
        in = StartIn();
        ASSERT_TRUE(server.WaitForSubscriptions(1, kSoon)) << in->Log();
        out = StartOut();
        ASSERT_TRUE(server.WaitForSubscriptions(2, kSoon)) << out->Log();
    }
    // Both handlers up and through their handshake: the input handler has sent its image.
    void WaitForImage(const HandlerProcess& in, std::size_t count = 1) {
        ASSERT_TRUE(in.WaitForLog("xacttype: type_DataImage", kReconnect, count)) << in.Log();
    }

    TempInstallation installation;
    FakeConfigServer server;
    std::filesystem::path feed = installation.Path("in.feed");
    std::filesystem::path control = installation.Path("out.control");
};

TEST_F(HandlerPair, StartedInAnyOrderUpdatesReachLayerZeroOfTheOutput) {
    // The worst order: the handlers before their servers.
    server.StopListening();
    auto out = StartOut();
    auto in = StartIn();
    FakeKernelDataLinks kernel({1, 2});
    server.StartListening();
    WaitForImage(*in);
    // Each announces itself once and answers the other; the output handler sends no image.
    EXPECT_TRUE(in->WaitForLog("HandlerReady( dest: 2, response: true )", kSoon) ||
                out->WaitForLog("HandlerReady( dest: 1, response: true )", kSoon))
        << in->Log() << out->Log();
    // One image per announcement: two when both links came up before either broadcast arrived
    // (each handler then hears the other's broadcast and the answer to its own).
    const std::size_t images = in->CountInLog("Send( recips: [2], xacttype: type_DataImage");
    EXPECT_TRUE(images == 1 || images == 2) << images;
    EXPECT_EQ(0u, out->CountInLog("Send( recips: [1], xacttype: type_DataImage"));

    DropFile(feed, {"Prices EUR= BID 1.1", "Prices EUR= SPARE x", "Prices GBP= ASK 1.3",
                    "Prices EUR= NOTE abc"});
    EXPECT_TRUE(out->WaitForLog("Printed Quotes EUR BID = [1.1]", kSoon)) << out->Log();
    EXPECT_TRUE(out->WaitForLog("Printed Quotes GBP ASK = [1.3]", kSoon)) << out->Log();
    // The page window at column 10, five wide, of a 20-column row.
    EXPECT_TRUE(out->WaitForLog("Printed Page P1 ROW01 = [         abc        ]", kSoon))
        << out->Log();
    // A field nobody maps (SPARE, written with BID) is left out; the rest of the record went.
    EXPECT_EQ(0u, in->CountInLog("Failed to send")) << in->Log();

    DropFile(feed, {"Prices EUR= BID 1.2"});
    EXPECT_TRUE(out->WaitForLog("Printed Quotes EUR BID = [1.2]", kSoon)) << out->Log();
    EXPECT_EQ(0u, in->CountInLog("Failed to send")) << in->Log();
    Stop(in);
    Stop(out);
}

TEST_F(HandlerPair, ARestartedOutputHandlerGetsAFreshImageAndTheNextUpdates) {
    FakeKernelDataLinks kernel({1, 2});
    auto in = StartIn();
    auto out = StartOut();
    WaitForImage(*in);
    DropFile(feed, {"Prices EUR= BID 2.1"});
    ASSERT_TRUE(out->WaitForLog("Printed Quotes EUR BID = [2.1]", kSoon)) << out->Log();
    Stop(out);

    DropFile(feed, {"Prices EUR= BID 2.2"});  // while the output handler is away
    out = StartOut();
    WaitForImage(*in, 2);
    EXPECT_TRUE(out->WaitForLog("Printed Quotes EUR BID = [2.2]", kSoon)) << out->Log();
    DropFile(feed, {"Prices EUR= BID 2.3"});
    EXPECT_TRUE(out->WaitForLog("Printed Quotes EUR BID = [2.3]", kSoon)) << out->Log();
    Stop(in);
    Stop(out);
}

TEST_F(HandlerPair, ConfigurationChangesWhileUpdatesFlowKeepBothRunning) {
    FakeKernelDataLinks kernel({1, 2});
    std::unique_ptr<HandlerProcess> in, out;
    StartInThenOut(in, out);
    WaitForImage(*in);
    DropFile(feed, {"Prices EUR= BID 3.1"});
    ASSERT_TRUE(out->WaitForLog("Printed Quotes EUR BID = [3.1]", kSoon)) << out->Log();

    // Configuration transactions carry no renames: a renamed item is removed and added again.
    const auto addSource = [](nvlcfg::CConfigXact& xact, const char* name) {
        xact.BeginAdd(nvlcfg::Source, name);
        xact.EditProperty(nvlcfg::CSource::Handler, std::string("In"));
        xact.EditProperty(nvlcfg::CSource::RecordSet, std::string("Prices"));
        xact.EditPropertyNull(nvlcfg::CSource::DRNameSourceField);
        xact.EndEdit(nvlcfg::Source);
    };
    const auto mapRecord = [](nvlcfg::CConfigXact& xact, const char* record, bool add,
                              const char* source, const char* sourceRecord) {
        xact.BeginEdit(nvlcfg::Record, record);
        if (!add) {
            xact.Remove(nvlcfg::SourceMapping, source);
        } else {
            xact.BeginAdd(nvlcfg::SourceMapping, source);
            xact.EditProperty(nvlcfg::CSourceMapping::Record, std::string(sourceRecord));
            xact.EndEdit(nvlcfg::SourceMapping);
        }
        xact.EndEdit(nvlcfg::Record);
    };

    // Rename the source and the source mappings while updates go on.
    PublishUpdate([&](nvlcfg::CConfigXact& xact) {
        xact.BeginEdit(nvlcfg::Handler, "Out");
        xact.BeginEdit(nvlcfg::RecordSet, "Quotes");
        xact.Remove(nvlcfg::Source, "S1");
        addSource(xact, "S2");
        for (const char* field : {"BID", "ASK"}) {
            xact.BeginEdit(nvlcfg::Field, field);
            xact.EditProperty(nvlcfg::CField::Source, std::string("S2"));
            xact.EndEdit(nvlcfg::Field);
        }
        mapRecord(xact, "EUR", false, "S1", nullptr);
        mapRecord(xact, "EUR", true, "S2", "EUR=");
        mapRecord(xact, "GBP", false, "S1", nullptr);
        mapRecord(xact, "GBP", true, "S2", "GBP=");
        xact.EndEdit(nvlcfg::RecordSet);
        xact.EndEdit(nvlcfg::Handler);
    });
    DropFile(feed, {"Prices EUR= BID 3.2"});
    EXPECT_TRUE(out->WaitForLog("Printed Quotes EUR BID = [3.2]", kSoon)) << out->Log();

    // Point the source at another record set of the input handler, which the Configuration
    // Server has re-sent to the output handler.
    nvlcfg::CImageNotificationList resend;
    resend.push_back(nvlcfg::CImageNotification("Alt", 2));
    PublishUpdate(
        [&](nvlcfg::CConfigXact& xact) {
            xact.BeginEdit(nvlcfg::Handler, "Out");
            xact.BeginEdit(nvlcfg::RecordSet, "Quotes");
            xact.BeginEdit(nvlcfg::Source, "S2");
            xact.EditProperty(nvlcfg::CSource::RecordSet, std::string("Alt"));
            xact.EndEdit(nvlcfg::Source);
            xact.EndEdit(nvlcfg::RecordSet);
            xact.EndEdit(nvlcfg::Handler);
        },
        &resend);
    DropFile(feed, {"Alt EUR= BID 3.35"});
    EXPECT_TRUE(out->WaitForLog("Printed Quotes EUR BID = [3.35]", kSoon))
        << out->Log() << in->Log();

    // Point a record's mapping at the other source record.
    PublishUpdate([&](nvlcfg::CConfigXact& xact) {
        xact.BeginEdit(nvlcfg::Handler, "Out");
        xact.BeginEdit(nvlcfg::RecordSet, "Quotes");
        xact.BeginEdit(nvlcfg::Record, "EUR");
        xact.BeginEdit(nvlcfg::SourceMapping, "S2");
        xact.EditProperty(nvlcfg::CSourceMapping::Record, std::string("GBP="));
        xact.EndEdit(nvlcfg::SourceMapping);
        xact.EndEdit(nvlcfg::Record);
        xact.EndEdit(nvlcfg::RecordSet);
        xact.EndEdit(nvlcfg::Handler);
    });
    DropFile(feed, {"Alt GBP= BID 3.4"});
    EXPECT_TRUE(out->WaitForLog("Printed Quotes EUR BID = [3.4]", kSoon)) << out->Log();

    // Remove a source mapping: that record stops following.
    PublishUpdate([&](nvlcfg::CConfigXact& xact) {
        xact.BeginEdit(nvlcfg::Handler, "Out");
        xact.BeginEdit(nvlcfg::RecordSet, "Quotes");
        mapRecord(xact, "GBP", false, "S2", nullptr);
        xact.EndEdit(nvlcfg::RecordSet);
        xact.EndEdit(nvlcfg::Handler);
    });
    DropFile(feed, {"Alt GBP= BID 3.5"});
    EXPECT_TRUE(out->WaitForLog("Printed Quotes EUR BID = [3.5]", kSoon)) << out->Log();
    EXPECT_EQ(0u, out->CountInLog("Printed Quotes GBP BID = [3.5]")) << out->Log();

    // Remove the source altogether.
    PublishUpdate([&](nvlcfg::CConfigXact& xact) {
        xact.BeginEdit(nvlcfg::Handler, "Out");
        xact.BeginEdit(nvlcfg::RecordSet, "Quotes");
        xact.Remove(nvlcfg::Source, "S2");
        xact.EndEdit(nvlcfg::RecordSet);
        xact.EndEdit(nvlcfg::Handler);
    });
    DropFile(feed, {"Alt GBP= BID 3.6", "Prices EUR= NOTE xyz"});
    EXPECT_TRUE(out->WaitForLog("Printed Page P1 ROW01 = [         xyz        ]", kSoon))
        << out->Log();
    EXPECT_EQ(0u, out->CountInLog("= [3.6]")) << out->Log();

    EXPECT_EQ(0u, out->CountInLog("terminated")) << out->Log();
    Stop(in);
    Stop(out);
}

TEST_F(HandlerPair, ARenamedRecordSetMapsAgain) {
    FakeKernelDataLinks kernel({1, 2});
    std::unique_ptr<HandlerProcess> in, out;
    StartInThenOut(in, out);
    WaitForImage(*in);
    DropFile(feed, {"Prices EUR= BID 6.1"});
    ASSERT_TRUE(out->WaitForLog("Printed Quotes EUR BID = [6.1]", kSoon)) << out->Log();
    const auto addSource = [](nvlcfg::CConfigXact& xact, const char* name) {
        xact.BeginAdd(nvlcfg::Source, name);
        xact.EditProperty(nvlcfg::CSource::Handler, std::string("In"));
        xact.EditProperty(nvlcfg::CSource::RecordSet, std::string("Prices"));
        xact.EditPropertyNull(nvlcfg::CSource::DRNameSourceField);
        xact.EndEdit(nvlcfg::Source);
    };

    // Rename the record set. The Configuration Server asks the input handler to re-send the
    // record set that the new one maps.
    nvlcfg::CImageNotificationList resend;
    resend.push_back(nvlcfg::CImageNotification("Prices", 2));
    PublishUpdate(
        [&](nvlcfg::CConfigXact& xact) {
            xact.BeginEdit(nvlcfg::Handler, "Out");
            xact.Remove(nvlcfg::RecordSet, "Quotes");
            xact.BeginAdd(nvlcfg::RecordSet, "Rates");
            xact.EditProperty(nvlcfg::CRecordSet::PageBased, false);
            xact.EditProperty(nvlcfg::CRecordSet::DynRecdBased, false);
            addSource(xact, "S1");
            for (const char* field : {"BID", "ASK"}) {
                xact.BeginAdd(nvlcfg::Field, field);
                xact.EditProperty(nvlcfg::CField::Source, std::string("S1"));
                xact.EditProperty(nvlcfg::CField::SourceField, std::string(field));
                xact.EndEdit(nvlcfg::Field);
            }
            for (const char* record : {"EUR", "GBP"}) {
                xact.BeginAdd(nvlcfg::Record, record);
                xact.BeginAdd(nvlcfg::SourceMapping, "S1");
                xact.EditProperty(nvlcfg::CSourceMapping::Record, std::string(record) + "=");
                xact.EndEdit(nvlcfg::SourceMapping);
                xact.EndEdit(nvlcfg::Record);
            }
            xact.EndEdit(nvlcfg::RecordSet);
            xact.EndEdit(nvlcfg::Handler);
        },
        &resend);
    // The refresh carries the values the input handler holds.
    EXPECT_TRUE(out->WaitForLog("Printed Rates EUR BID = [6.1]", kSoon)) << out->Log();
    EXPECT_TRUE(in->WaitForLog("Sent refresh of record set [Prices] to handler ID [2]", kSoon))
        << in->Log();
    DropFile(feed, {"Prices EUR= BID 6.2"});
    EXPECT_TRUE(out->WaitForLog("Printed Rates EUR BID = [6.2]", kSoon)) << out->Log();

    Stop(in);
    Stop(out);
}

TEST_F(HandlerPair, InFullTickModeEveryUpdateTravels) {
    // 60 values, one data transaction each, to the two records in turn, as fast as the input
    // handler can write them: in full-tick mode they all travel through the queue of updates
    // (the record-by-record pull is not used), none conflated away.
    setenv("PLEXARO_TEST_BENCH", "60 Prices BID", 1);
    FakeKernelDataLinks kernel({1, 2});
    std::unique_ptr<HandlerProcess> in, out;
    StartInThenOut(in, out);
    WaitForImage(*in);
    CFullTickProps fullTick;
    fullTick.SetConfig(CFullTickProps::Config{true, false, 1000});
    const std::string xml = fullTick.toXML();
    server.Publish([&](nvlcfg::CConfigXact& xact) {
        xact.BeginEdit(nvlcfg::Handler, "In");
        xact.EditProperty(nvlcfg::CHandler::FullTick, xml);
        xact.EndEdit(nvlcfg::Handler);
    });
    ASSERT_TRUE(in->WaitForLog("Processed dynamic configuration", kSoon)) << in->Log();
    DropFile(feed, {"go"});
    ASSERT_TRUE(in->WaitForLog("Benchmark run wrote 60 updates", kSoon)) << in->Log();
    const auto printed = [&] {
        return out->CountInLog("Printed Quotes EUR BID") +
               out->CountInLog("Printed Quotes GBP BID");
    };
    for (int k = 0; k < 200 && printed() < 60; ++k) std::this_thread::sleep_for(50ms);
    EXPECT_EQ(60u, printed()) << out->Log();
    EXPECT_EQ(0u, in->CountInLog("Failed to send")) << in->Log();
    EXPECT_EQ(0u, in->CountInLog("Invalid details provided for FullTick")) << in->Log();
    Stop(in);
    Stop(out);
}

TEST_F(HandlerPair, SuspensionHoldsLayerZeroAndResumeSendsOnlyWhatChanged) {
    FakeKernelDataLinks kernel({1, 2});
    auto in = StartIn();
    auto out = StartOut();
    WaitForImage(*in);
    DropFile(feed, {"Prices EUR= BID 4.1", "Prices GBP= BID 4.1"});
    ASSERT_TRUE(out->WaitForLog("Printed Quotes GBP BID = [4.1]", kSoon)) << out->Log();

    struct Case {
        const char* suspend;
        const char* resume;
    };
    int round = 0;
    for (const Case& c : {Case{"suspend handler", "resume handler"},
                          Case{"suspend recordset Quotes", "resume recordset Quotes"},
                          Case{"suspend record Quotes EUR", "resume record Quotes EUR"}}) {
        SCOPED_TRACE(c.suspend);
        const std::string value = "5." + std::to_string(++round);
        DropFile(control, {c.suspend});
        ASSERT_TRUE(out->WaitForLog(std::string("Control [") + c.suspend + "] applied", kSoon));
        DropFile(feed, {"Prices EUR= BID " + value});
        std::this_thread::sleep_for(1s);
        EXPECT_EQ(0u, out->CountInLog("Printed Quotes EUR BID = [" + value + "]")) << out->Log();
        const std::size_t gbpBefore = out->CountInLog("Printed Quotes GBP");
        DropFile(control, {c.resume});
        EXPECT_TRUE(out->WaitForLog("Printed Quotes EUR BID = [" + value + "]", kSoon))
            << out->Log();
        // The record that did not change is not output again.
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(gbpBefore, out->CountInLog("Printed Quotes GBP")) << out->Log();
    }
    Stop(in);
    Stop(out);
}

TEST_F(HandlerPair, AHandlerSuspendedInItsRegistryKeyStartsSuspended) {
    btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetHandlerRegKey("Out"), true, true);
    key.WriteDWORD(1, "Suspended");
    FakeKernelDataLinks kernel({1, 2});
    auto in = StartIn();
    auto out = StartOut();
    WaitForImage(*in);
    DropFile(feed, {"Prices EUR= BID 7.1"});
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(0u, out->CountInLog("Printed Quotes EUR BID = [7.1]")) << out->Log();
    DropFile(control, {"resume handler"});
    EXPECT_TRUE(out->WaitForLog("Printed Quotes EUR BID = [7.1]", kSoon)) << out->Log();
    Stop(in);
    Stop(out);
}

}  // namespace
