// An output handler's view of its data model: values written to layer 0 (as the data road
// does) reach the classic add and update callbacks, with dynamic names, images, add triggers,
// the output gate, refreshes and record set removal; and the field encodings.

#include "ClassicTestHandler.h"

#include <PlexaroTesting/LogCapture.h>
#include <PlexaroTesting/TempInstallation.h>
#include <QutexLib/QutexConversion.h>

#include <gtest/gtest.h>

namespace {

using classictest::AddRecordSet;
using classictest::Configure;
using classictest::CRecordingHandler;
using nvlclassic::HXBG_DYNAMIC_RECORD_NAMES;
using nvlclassic::HXBG_OUTPUT;
using Events = std::vector<std::string>;
using XactType = nvldata::CDataXactInfo::EXactType;

class ClassicUpdater : public ::testing::Test {
protected:
    void Start(CRecordingHandler& handler) {
        Configure(handler.Real(), [](nvlcfg::CHandler& node) {
            AddRecordSet(node, "PRICES", {"BID", "ASK"}, {"EUR="});
            AddRecordSet(node, "RATES", {"RATE"}, {}, true);
        });
        handler.Real().OnStartup();
        handler.events.clear();
    }

    // Writes field values to layer 0 of one record in one transaction, creating a missing
    // dynamic record first.
    void Write(CRecordingHandler& handler, const char* set, const char* record,
               const std::vector<std::pair<const char*, const char*>>& values,
               XactType type = nvldata::CDataXactInfo::type_DataUpdate) {
        nvldata::CScopedDataXact scope(handler.Data(), type);
        auto& records = handler.Node().RecordSets().GetByName(set).Records();
        nvldata::CRecord* r = records.FindByName(record);
        if (r == nullptr) r = &records.Add(record);
        for (const auto& [field, value] : values) {
            r->GetField(field).SetValueString(0, value, nvldata::CValue::orh_ASCII);
        }
    }

    plexaro::testing::TempInstallation installation;
    plexaro::testing::LogCapture log;
};

TEST_F(ClassicUpdater, StaticRecordsGiveTheirFirstValuesAsAddThenUpdates) {
    CRecordingHandler handler(HXBG_OUTPUT);
    Configure(handler.Real(), [](nvlcfg::CHandler& node) {
        AddRecordSet(node, "PRICES", {"BID", "ASK"}, {"EUR="});
    });
    Write(handler, "PRICES", "EUR=", {{"BID", "1.1"}});  // before start-up: queued
    handler.Real().OnStartup();
    Write(handler, "PRICES", "EUR=", {{"ASK", "1.3"}, {"BID", "1.2"}});
    Write(handler, "PRICES", "EUR=", {{"BID", "1.4"}}, nvldata::CDataXactInfo::type_DataImage);
    EXPECT_EQ(handler.events,
              (Events{"TemplateAdd PRICES", "Startup []", "StaticAddData PRICES EUR= {BID=1.1}",
                      "StaticUpdate PRICES EUR= {ASK=1.3,BID=1.2}",
                      "StaticUpdate PRICES EUR= image {BID=1.4}"}));
}

TEST_F(ClassicUpdater, DynamicRecordsAreNamedByTheFlag) {
    for (const bool composed : {true, false}) {
        SCOPED_TRACE(composed);
        CRecordingHandler handler(HXBG_OUTPUT | (composed ? HXBG_DYNAMIC_RECORD_NAMES : 0));
        Start(handler);
        Write(handler, "RATES", "ABC", {{"RATE", "2"}});
        Write(handler, "RATES", "ABC", {{"RATE", "3"}});
        if (composed) {
            EXPECT_EQ(handler.events,
                      (Events{"DynAdd RATES/ABC #DR/RATES/ABC {DYN_REC_NAME=ABC,RATE=2}",
                              "DynUpdate RATES/ABC #DR/RATES/ABC {DYN_REC_NAME=ABC,RATE=3}"}));
        } else {
            EXPECT_EQ(handler.events, (Events{"DynAdd RATES/ABC ABC {RATE=2}",
                                              "DynUpdate RATES/ABC ABC {RATE=3}"}));
        }
    }
}

TEST_F(ClassicUpdater, ATriggeredAddComesAtCreationWithoutValues) {
    CRecordingHandler handler(HXBG_OUTPUT);
    Start(handler);
    handler.triggerAdds = true;
    Configure(handler.Real(), [](nvlcfg::CHandler& node) {
        node.RecordSets().GetByName("PRICES").Records().Add("GBP=");
    });
    Write(handler, "PRICES", "GBP=", {{"BID", "9"}});
    EXPECT_EQ(handler.events,
              (Events{"DynAdd PRICES/GBP= GBP= {}", "StaticUpdate PRICES GBP= {BID=9}"}));
}

TEST_F(ClassicUpdater, RemovalsGiveDropsThenTheTemplateDrop) {
    CRecordingHandler handler(HXBG_OUTPUT);
    Start(handler);
    Write(handler, "RATES", "A", {{"RATE", "1"}});
    Write(handler, "RATES", "B", {{"RATE", "1"}});
    handler.events.clear();
    Configure(handler.Real(), [](nvlcfg::CHandler& node) {
        node.RecordSets().Remove("RATES");
        node.RecordSets().Remove("PRICES");
    });
    EXPECT_EQ(handler.events, (Events{"DynDrop RATES/A", "DynDrop RATES/B", "TemplateDrop RATES 1",
                                      "StaticDrop PRICES/EUR=", "TemplateDrop PRICES 2"}));
    EXPECT_EQ(nullptr, handler.GetTemplateNames()());
}

TEST_F(ClassicUpdater, RefreshesNeedBothGatesOpenAndComeAsImages) {
    CRecordingHandler handler(HXBG_OUTPUT);
    Start(handler);
    Configure(handler.Real(), [](nvlcfg::CHandler& node) {
        for (const char* name : {"BID", "ASK"}) {
            node.RecordSets()
                .GetByName("PRICES")
                .Fields()
                .GetByName(name)
                .Properties()
                .SetPropertyBool(nvlcfg::CField::Contributed, true, true);
        }
    });
    Write(handler, "PRICES", "EUR=", {{"BID", "1"}, {"ASK", "2"}});
    handler.events.clear();

    handler.RefreshVSRecord("PRICES", "EUR=");
    EXPECT_TRUE(handler.events.empty()) << "the handler's output gate is closed";
    handler.Node().Properties().SetPropertyBool(nvldata::CHandler::prop_OutputGateOpen, true, true);
    handler.RefreshVSRecord("PRICES", "EUR=");
    EXPECT_TRUE(handler.events.empty()) << "the record set's output gate is closed";
    handler.Node().RecordSets().GetByName("PRICES").Properties().SetPropertyBool(
        nvldata::CRecordSet::prop_OutputGateOpen, true, true);
    handler.RefreshVSRecord("PRICES", "EUR=");
    handler.RefreshVSRecord(nullptr);
    EXPECT_EQ(handler.events, (Events{"StaticUpdate PRICES EUR= image {BID=1,ASK=2}",
                                      "StaticUpdate PRICES EUR= image {BID=1,ASK=2}"}));
    handler.Node().Properties().SetPropertyNull(nvldata::CHandler::prop_OutputGateOpen, true);
    handler.events.clear();
    handler.RefreshVSRecord(nullptr);
    EXPECT_TRUE(handler.events.empty()) << "a null gate is closed";
}

TEST_F(ClassicUpdater, EncodingsConvertFieldText) {
    struct Case {
        int flag;
        const char* written;   // as the handler gives it
        const char* stored;    // in the data model (UTF-8)
        const char* readBack;  // as the handler reads it
    };
    const Case cases[] = {
        {0, "plain", "plain", "plain"},
        {nvlclassic::HXBG_ENCODING_ANSI, "caf\xe9", "caf\xc3\xa9", "caf\xe9"},
        {nvlclassic::HXBG_ENCODING_UTF8, "caf\xc3\xa9", "caf\xc3\xa9", "caf\xc3\xa9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        CRecordingHandler handler(nvlclassic::HXBG_INPUT | c.flag);
        Configure(handler.Real(),
                  [](nvlcfg::CHandler& node) { AddRecordSet(node, "PRICES", {"NAME"}, {"EUR="}); });
        handler.Real().OnStartup();
        nvlclassic::CVSRecordData data("EUR=", "PRICES", 0, 0, nullptr);
        data.AddFieldData(new nvlclassic::CVSFieldData("NAME", c.written));
        ASSERT_EQ(1, handler.VSUpstream(data, nullptr));
        nvldata::CField& field =
            handler.Node().RecordSets().GetByName("PRICES").Records().GetByName("EUR=").GetField(
                "NAME");
        EXPECT_EQ(c.stored, field.GetValueString(1));
        {
            nvldata::CScopedDataXact scope(handler.Data(), nvldata::CDataXactInfo::type_DataUpdate);
            field.SetValueString(0, field.GetValueString(1), field.GetValue(1).GetOrigReprHint());
        }
        qz::QZString value;
        handler.GetVSFieldValue("EUR=", "NAME", value);
        EXPECT_EQ(std::string(c.readBack), std::string(value.data(), value.length()));
    }
}

}  // namespace

namespace {

TEST(ClassicEncoding, KobsTextIsStoredAsUnicodeAndReadBackAsKobs) {
    plexaro::testing::TempInstallation installation;
    std::string kobs;
    ASSERT_TRUE(
        qutexlib::ConvertUCS2toQUTEX(u"\u65e5\u672c ok", kobs, qutexlib::eJapanese, nullptr));
    CRecordingHandler handler(nvlclassic::HXBG_INPUT | nvlclassic::HXBG_ENCODING_KOBS);
    Configure(handler.Real(),
              [](nvlcfg::CHandler& node) { AddRecordSet(node, "PRICES", {"NAME"}, {"EUR="}); });
    handler.Real().OnStartup();
    nvlclassic::CVSRecordData data("EUR=", "PRICES", 0, 0, nullptr);
    data.AddFieldData(new nvlclassic::CVSFieldData("NAME", qz::QZString(kobs.data(), kobs.size())));
    ASSERT_EQ(1, handler.VSUpstream(data, nullptr));
    nvldata::CField& field =
        handler.Node().RecordSets().GetByName("PRICES").Records().GetByName("EUR=").GetField(
            "NAME");
    EXPECT_EQ("\xe6\x97\xa5\xe6\x9c\xac ok", field.GetValueString(1));
    {
        nvldata::CScopedDataXact scope(handler.Data(), nvldata::CDataXactInfo::type_DataUpdate);
        field.SetValue(0, field.GetValue(1));
    }
    qz::QZString value;
    handler.GetVSFieldValue("EUR=", "NAME", value);
    EXPECT_EQ(kobs, std::string(value.data(), value.length()));
}

}  // namespace
