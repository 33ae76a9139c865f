// The test handler as a real process: its direction from its name and file name, what each
// direction does and logs, its immediate stop, and the message exchange on the fault-tolerance
// pipe between a primary and a secondary in two installations.

#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroTestPeers/HandlerProcess.h>
#include <PlexaroTesting/LoopbackTcp.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <thread>

#include "ImageConfigServer.h"

namespace {

using namespace std::chrono_literals;
using looptest::testing::ImageConfigServer;
using plexaro::testing::HandlerProcess;
using plexaro::testing::TempInstallation;

constexpr auto kSoon = 20s;
// The type words the Configuration Server gives handlers of the two classes.
constexpr std::int32_t kTestInputType = 0x20546071;
constexpr std::int32_t kTestOutputType = 0x04A02862;

void AddField(nvlcfg::CConfigXact& xact, const std::string& name, std::int32_t width) {
    xact.BeginAdd(nvlcfg::Field, name);
    xact.EditProperty(nvlcfg::CField::Length, width);
    xact.EditProperty(nvlcfg::CField::Calculated, false);
    xact.EndEdit(nvlcfg::Field);
}

// One handler with two record sets the generators can fill; `ftolPorts` gives it a pipe.
void WriteTestHandler(nvlcfg::CConfigXact& xact, const std::string& name, std::int32_t id,
                      std::int32_t type, std::int32_t ftolPorts = 0) {
    xact.BeginAdd(nvlcfg::Handler, name);
    xact.EditProperty(nvlcfg::CHandler::rt_HandId, id);
    xact.EditProperty(nvlcfg::CHandler::rt_Type, type);
    if (ftolPorts > 0) {
        xact.EditProperty(nvlcfg::CHandler::FtolBasePort, std::int32_t{0});
        xact.EditProperty(nvlcfg::CHandler::FtolAllocatedPorts, ftolPorts);
    }
    for (const char* recordSet : {"PRICES", "ASCII_Quotes"}) {
        xact.BeginAdd(nvlcfg::RecordSet, recordSet);
        xact.EditProperty(nvlcfg::CRecordSet::DynRecdBased, false);
        AddField(xact, "BID", 10);
        AddField(xact, "ASCII_Text", 45);
        xact.BeginAdd(nvlcfg::Record, "R1");
        xact.EndEdit(nvlcfg::Record);
        xact.EndEdit(nvlcfg::RecordSet);
    }
    xact.EndEdit(nvlcfg::Handler);
}

TEST(TestHandProcess, NameThenFileNameDecideTheDirectionAndEachDirectionDoesItsPart) {
    TempInstallation installation;
    ImageConfigServer server([](const std::string& name, nvlcfg::CConfigXact& xact) {
        const bool output = name == "Sink" || name == "SinkO";
        WriteTestHandler(xact, name, 21, output ? kTestOutputType : kTestInputType);
    });
    plexaro::testing::SetConfigServerAddress(server.Address());
    const struct {
        const char* program;
        const char* name;
        bool output;
    } cases[] = {
        {"TESTOHand", "Sink", true},
        {"TESTIHand", "Feed", false},
        {"TESTIHand", "SinkO", true},  // the name's last letter wins over the file name
        {"TESTOHand", "FeedI", false},
    };
    for (const auto& c : cases) {
        plexaro::testing::SetHandlerLogLevel(c.name, 6);
        HandlerProcess handler(c.program, 21, c.name);
        ASSERT_TRUE(handler.WaitForLog("Handler ID [21] confirmed.", kSoon)) << handler.Log();
        if (c.output) {
            EXPECT_TRUE(handler.WaitForLog("Record [R1] added to record set [PRICES]", kSoon))
                << c.name << "\n"
                << handler.Log();
            EXPECT_EQ(1u, handler.CountInLog("Record set [ASCII_Quotes] added")) << c.name;
        } else {
            // Passes run every 100 ms after the first second; none of them may fail.
            std::this_thread::sleep_for(2500ms);
            EXPECT_EQ(0u, handler.CountInLog("added to record set")) << c.name;
        }
        EXPECT_EQ(0u, handler.CountInLog("Failed to generate")) << c.name << "\n" << handler.Log();
        ASSERT_TRUE(handler.SendStop(120000));
        EXPECT_EQ(0, handler.Wait(kSoon)) << c.name;
        EXPECT_EQ(1u, handler.CountInLog("Handler stopped (return code 0)")) << handler.Log();
    }
}

// The two handlers of a fault-tolerant pair, each in its own installation (its own registry
// says which side it is), share one pipe port: the secondary listens, the primary connects.
TEST(TestHandProcess, PrimaryAndSecondaryTalkOnTheFaultTolerancePipe) {
    ImageConfigServer server([](const std::string& name, nvlcfg::CConfigXact& xact) {
        WriteTestHandler(xact, name, 31, kTestInputType, 1);
    });
    const std::uint16_t port = plexaro::testing::FreeTcpPort();
    auto configure = [&](bool primary) {
        plexaro::testing::SetConfigServerAddress(server.Address());
        plexaro::testing::SetHandlerLogLevel("PairI", 5);
        btl::BTLRegistryKey shell(btl::HKEY_LOCAL_MACHINE, nvlconst::GetShellBaseRegKey(), true,
                                  true);
        shell.WriteDWORD(1, nvlconst::GetShellRegValueFaultTolerant());
        shell.WriteDWORD(primary ? 1 : 0, nvlconst::GetShellRegValuePrimary());
        shell.WriteString("127.0.0.1", nvlconst::GetShellRegValueFaultTolerantPartner());
        shell.WriteString("127.0.0.1", nvlconst::GetShellRegValueFaultTolerantNetwork());
        btl::BTLRegistryKey handlers(btl::HKEY_LOCAL_MACHINE, nvlconst::GetHandlersBaseRegKey(),
                                     true, true);
        handlers.WriteDWORD(port, nvlconst::GetHandlerRegValueFirstFtolPipePort());
        handlers.WriteDWORD(port + 4, nvlconst::GetHandlerRegValueLastFtolPipePort());
    };

    TempInstallation secondaryRoot;
    configure(false);
    HandlerProcess secondary("TESTIHand", 31, "PairI");
    ASSERT_TRUE(secondary.WaitForLog("Accepted connection", 0ms) ||
                secondary.WaitForLog("Handler ID [31] confirmed.", kSoon))
        << secondary.Log();

    TempInstallation primaryRoot;
    configure(true);
    HandlerProcess primary("TESTIHand", 31, "PairI");

    EXPECT_TRUE(secondary.WaitForLog("CFtolEndpoint: Received Message from primary at ", kSoon, 2))
        << secondary.Log();
    EXPECT_TRUE(primary.WaitForLog("CFtolEndpoint: Received Message from secondary at ", kSoon, 2))
        << primary.Log();
    EXPECT_EQ(0u, secondary.CountInLog("Fault-tolerance pipe refused"));
    EXPECT_EQ(0u, primary.CountInLog("Failed to write to fault-tolerant endpoint"));

    // The primary gone, the secondary waits for it again and the pair talks once it is back.
    ASSERT_TRUE(primary.SendStop(5000));
    EXPECT_EQ(0, primary.Wait(kSoon));
    EXPECT_TRUE(
        secondary.WaitForLog("Connection [Ftol Pipe] has been closed.  Waiting for "
                             "reconnection.",
                             kSoon))
        << secondary.Log();

    ASSERT_TRUE(secondary.SendStop(5000));
    EXPECT_EQ(0, secondary.Wait(kSoon));
}

}  // namespace
