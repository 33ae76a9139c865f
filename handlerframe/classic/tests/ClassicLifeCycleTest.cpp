// The classic handler object without running the process: its record definitions, the order of
// start-up and the adds that wait for it, timer ticks, activation, the stop request and the
// refused flag words.

#include "ClassicCommand.h"
#include "ClassicTestHandler.h"

#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroTesting/LogCapture.h>
#include <PlexaroTesting/TempInstallation.h>
#include <Strandel/QZMemDevices.h>
#include <XmlConfigStore/Nuvolar3HandlerProps.h>

#include <gtest/gtest.h>

namespace {

using classictest::AddRecordSet;
using classictest::Configure;
using classictest::CRecordingHandler;
using nvlclassic::HXBG_INPUT;
using nvlclassic::HXBG_NO_RECORD_DEFS;
using nvlclassic::HXBG_OUTPUT;
using Events = std::vector<std::string>;

class ClassicLifeCycle : public ::testing::Test {
protected:
    plexaro::testing::TempInstallation installation;
};

TEST_F(ClassicLifeCycle, StartupGivesDefinitionsThenTheAddsThatWaitedInOrder) {
    CRecordingHandler handler(HXBG_INPUT);
    Configure(handler.Real(), [](nvlcfg::CHandler& node) {
        AddRecordSet(node, "PRICES", {"BID:10", "ASK:8"}, {"EUR=", "GBP="});
        AddRecordSet(node, "RATES", {"RATE:12"}, {"X", "Y"}, true);
        AddRecordSet(node, "EMPTY", {"F"}, {});
    });
    EXPECT_EQ(handler.events,
              (Events{"TemplateAdd PRICES", "TemplateAdd RATES", "TemplateAdd EMPTY"}));
    handler.events.clear();

    handler.Real().OnStartup();
    EXPECT_EQ(handler.startupDefs,
              (Events{"PRICES:EUR=:0:BID(10)ASK(8)", "PRICES:GBP=:0:BID(10)ASK(8)",
                      "RATES:#DR/RATES/*fake-rec-def*:1:RATE(12)"}));
    EXPECT_EQ(handler.events,
              (Events{"Startup []", "StaticAdd PRICES/EUR=", "StaticAdd PRICES/GBP="}));

    // Once started, an add is delivered at once.
    handler.events.clear();
    Configure(handler.Real(), [](nvlcfg::CHandler& node) {
        node.RecordSets().GetByName("PRICES").Records().Add("JPY=");
        node.RecordSets().GetByName("RATES").Records().Add("Z");
    });
    EXPECT_EQ(handler.events, (Events{"StaticAdd PRICES/JPY="}));

    auto names = handler.GetTemplateNames();
    std::vector<std::string> templates;
    while (qz::QZString* name = names()) templates.push_back(name->data());
    EXPECT_EQ(templates, (Events{"PRICES", "RATES", "EMPTY"}));
}

TEST_F(ClassicLifeCycle, WithoutRecordDefinitionsTheListIsEmpty) {
    CRecordingHandler handler(HXBG_OUTPUT | HXBG_NO_RECORD_DEFS);
    Configure(handler.Real(),
              [](nvlcfg::CHandler& node) { AddRecordSet(node, "PRICES", {"BID"}, {"EUR="}); });
    handler.Real().OnStartup();
    EXPECT_TRUE(handler.startupDefs.empty());
    EXPECT_EQ('N', handler.GetFtolMode());
    EXPECT_EQ(0, handler.GetFtolActivationState());
}

TEST_F(ClassicLifeCycle, QueuedAddsKeepTheirOrderAndACopyOfTheirData) {
    CRecordingHandler handler(HXBG_INPUT);
    nvlclassic::CVSRecordData data("A", "S", 0, 0, nullptr);
    data.AddFieldData(new nvlclassic::CVSFieldData("F", "1"));
    handler.QueueStaticRecordAdd("S", data);
    handler.QueueStaticRecordAdd("S", qz::QZString("B"));
    data.Reset("changed", "S", 0, 0, nullptr);  // the queue kept its own copy
    handler.QueueStaticRecordAdd("S", data);
    handler.Real().OnStartup();
    EXPECT_EQ(handler.events, (Events{"Startup []", "StaticAddData S A {F=1}",
                                      "StaticAddData S changed {}", "StaticAdd S/B"}));
}

TEST_F(ClassicLifeCycle, TicksActivationAndStopReachTheCallbacks) {
    CRecordingHandler handler(HXBG_INPUT);
    handler.Real().OnStartup();
    handler.events.clear();
    handler.Real().OnTimerTick();
    handler.Real().OnActivate(0);
    handler.Real().OnActivate(1);
    handler.Real().OnActivate(2);
    handler.Real().OnStopRequested(5000);
    EXPECT_EQ(handler.events, (Events{"Timer", "FtolActivate", "Shutdown"}));
}

TEST_F(ClassicLifeCycle, RefusedFlagWordsEndTheProcess) {
    // The fatal log entry ends the process with 57005, whose low byte is 173. Logging is set up
    // afresh in the child, where earlier tests may have left fatal entries suppressed.
    auto construct = [](int flags) {
        btl::InitializeLoggingDir("ClassicDeath", false, "", false, true);
        CRecordingHandler handler(flags);
    };
    EXPECT_EXIT(
        construct(HXBG_INPUT | nvlclassic::HXBG_ENCODING_KOBS | nvlclassic::HXBG_ENCODING_ANSI),
        ::testing::ExitedWithCode(173), "");
    EXPECT_EXIT(construct(nvlclassic::HXBG_VALUE_ADDED), ::testing::ExitedWithCode(173), "");
}

TEST_F(ClassicLifeCycle, EnvironmentValuesComeFromTheRegistryAndEmptyMeansNone) {
    {
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetEnvBaseRegKey(), true, true);
        key.WriteString("value", "SET");
        key.WriteString("", "EMPTY");
    }
    ASSERT_NE(nullptr, nvlclassic::GetHXBGEnv("SET"));
    EXPECT_STREQ("value", nvlclassic::GetHXBGEnv("SET"));
    EXPECT_EQ(nullptr, nvlclassic::GetHXBGEnv("EMPTY"));
    EXPECT_EQ(nullptr, nvlclassic::GetHXBGEnv("MISSING"));
}

}  // namespace

namespace {

using nvlstatus::CControlParam;

TEST(ClassicCommand, ParametersFillTextsAndNumbersInOrder) {
    struct Case {
        const char* what;
        std::vector<CControlParam> params;
        const char* text1;
        const char* text2;
        int number1;
        int number2;
    };
    const std::vector<Case> cases = {
        {"none", {}, "", "", -1, -1},
        {"two integers, then a range that finds a number set",
         {CControlParam(4), CControlParam(5), CControlParam(1, 9)},
         "",
         "",
         4,
         5},
        {"a range first", {CControlParam(1, 9), CControlParam(7)}, "", "", 1, 9},
        {"booleans and texts",
         {CControlParam(true), CControlParam("a"), CControlParam("b"), CControlParam("c"),
          CControlParam(2.5)},
         "a",
         "b",
         1,
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const nvlclassic::impl::CClassicCommand command =
            nvlclassic::impl::BuildClassicCommand(c.params);
        EXPECT_EQ(c.text1, command.text1);
        EXPECT_EQ(c.text2, command.text2);
        EXPECT_EQ(c.number1, command.number1);
        EXPECT_EQ(c.number2, command.number2);
    }
}

}  // namespace

namespace {

TEST(ClassicStartup, PrivateConfigurationReachesOnStartupOrIsLogged) {
    plexaro::testing::TempInstallation installation;
    plexaro::testing::LogCapture log;
    CNuvolar3HandlerProps props;
    props.SetConfigString("PORT=7777;TRACE=1");
    const std::string good = props.toXML();
    for (const std::string& xml : {good, std::string("<not xml")}) {
        CRecordingHandler handler(HXBG_INPUT);
        Configure(handler.Real(), [&](nvlcfg::CHandler& node) {
            node.Properties().SetPropertyString(nvlcfg::CHandler::PrivCfg, xml, true);
        });
        handler.Real().OnStartup();
        if (xml == good) {
            EXPECT_EQ(handler.events, (Events{"Startup [PORT=7777;TRACE=1]"}));
        } else {
            EXPECT_EQ(handler.events, (Events{"Startup []"}));
            EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_ERROR,
                                   "Failed to retrieve private handler configuration - "));
        }
    }
}

}  // namespace

namespace {

TEST(ClassicStartup, WithoutFaultToleranceThereIsNoPipeAndNoComplaint) {
    plexaro::testing::TempInstallation installation;
    plexaro::testing::LogCapture log;
    CRecordingHandler handler(HXBG_INPUT | nvlclassic::HXBG_FTOL_PIPE);
    handler.Real().OnStartup();
    qz::GAIpcStreamBuf data;
    data.Write("x", 1);
    handler.SendFtolPartnerData(&data);
    EXPECT_EQ(1u, data.out_waiting());
    EXPECT_EQ('N', handler.GetFtolMode());
    EXPECT_TRUE(log.Errors().empty());
}

}  // namespace
