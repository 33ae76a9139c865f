// The record services of an input handler against a real data model: writes of static and
// dynamic records in one transaction, the over-long field decision, drops and clears, reads and
// the template questions, and the failures each reports (one error line and a 0 result).

#include "ClassicTestHandler.h"

#include <PLXPageFormatEngine/FieldValue.h>
#include <PlexaroCore/DataChange.h>
#include <PlexaroTesting/LogCapture.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

namespace {

using classictest::AddRecordSet;
using classictest::Configure;
using classictest::CRecordingHandler;
using nvlclassic::CVSFieldData;
using nvlclassic::CVSRecordData;
using Events = std::vector<std::string>;

// Counts the transactions that end on a data model.
struct XactCounter : nvldata::IDataChangeXact {
    int ended = 0;
    std::vector<int> types;
    void OnXactBegin(const nvldata::CData& data) override {
        types.push_back(data.GetXactInfo().GetType());
    }
    void OnXactEnding(const nvldata::CData&) override {}
    void OnXactEnded(const nvldata::CData&) override { ++ended; }
};

class RefusingErrorHandler : public nvlclassic::CVSUpstreamErrorHandler {
public:
    int OnFieldOverlength(const qz::QZString& record, const nvlclassic::CVSFieldDef* def,
                          const CVSFieldData* data) override {
        calls.push_back(std::string(record.data()) + " " + def->GetName() + " " +
                        std::to_string(def->GetLength()) + " " +
                        def->GetVSRecordDef()->GetRecordSet().data() + "/" +
                        def->GetVSRecordDef()->GetName());
        return 0;
    }
    std::vector<std::string> calls;
};

class ClassicUpstream : public ::testing::Test {
protected:
    void SetUp() override {
        Configure(handler.Real(), [](nvlcfg::CHandler& node) {
            AddRecordSet(node, "PRICES", {"BID:10", "ASK:10"}, {"EUR=", "GBP="});
            AddRecordSet(node, "RATES", {"RATE:10"}, {}, true);
        });
        handler.Real().OnStartup();
        handler.events.clear();
        handler.Data().GetChangeNotifier().RegisterXact(xacts);
    }
    void TearDown() override { handler.Data().GetChangeNotifier().DeregisterXact(xacts); }

    std::string Input(const char* set, const char* record, const char* field) {
        nvldata::CRecord* r =
            handler.Node().RecordSets().GetByName(set).Records().FindByName(record);
        if (r == nullptr) return "<no record>";
        return r->GetField(field).GetValueString(nvlhand::CHandlerBase::GetInputLayer());
    }
    bool Logged(const std::string& text) const {
        for (const auto& entry : plexaro::testing::LogCapture::Entries()) {
            if (entry.text.find(text) != std::string::npos) return true;
        }
        return false;
    }

    plexaro::testing::TempInstallation installation;
    plexaro::testing::LogCapture log;
    CRecordingHandler handler{nvlclassic::HXBG_INPUT};
    XactCounter xacts;
};

TEST_F(ClassicUpstream, WritesStaticAndDynamicRecordsInOneTransactionEach) {
    CVSRecordData data("EUR=", "PRICES", 0, 0, nullptr);
    data.AddFieldData(new CVSFieldData("BID", "1.2345"));
    data.AddFieldData(new CVSFieldData("NOSUCH", "x"));  // skipped silently
    data.AddFieldData(new CVSFieldData("ASK", "1.2350"));
    EXPECT_EQ(1, handler.VSUpstream(data, nullptr));
    EXPECT_EQ("1.2345", Input("PRICES", "EUR=", "BID"));
    EXPECT_EQ("1.2350", Input("PRICES", "EUR=", "ASK"));
    EXPECT_EQ(1, xacts.ended);

    // A composed name creates the dynamic record; its name field is never written.
    CVSRecordData dynamic("#DR/RATES/ABC/1", nullptr, 0, 0, nullptr);
    dynamic.AddFieldData(new CVSFieldData("RATE", "4.5"));
    dynamic.AddFieldData(new CVSFieldData("DYN_REC_NAME", "ABC/1"));
    EXPECT_EQ(1, handler.VSUpstream(dynamic, nullptr));
    EXPECT_EQ("4.5", Input("RATES", "ABC/1", "RATE"));
    EXPECT_EQ(2, xacts.ended);

    // An image is written in an image transaction.
    CVSRecordData image("GBP=", "PRICES", 0, 1, nullptr);
    image.AddFieldData(new CVSFieldData("BID", "2"));
    EXPECT_EQ(1, handler.VSUpstream(image, nullptr));
    EXPECT_EQ((std::vector<int>{nvldata::CDataXactInfo::type_DataUpdate,
                                nvldata::CDataXactInfo::type_DataUpdate,
                                nvldata::CDataXactInfo::type_DataImage}),
              xacts.types);

    // A caller's open transaction is joined.
    {
        nvldata::CScopedDataXact outer(handler.Data(), nvldata::CDataXactInfo::type_DataUpdate);
        EXPECT_EQ(1, handler.VSUpstream(data, nullptr));
        EXPECT_EQ(1, handler.VSUpstream(dynamic, nullptr));
    }
    EXPECT_EQ(4, xacts.ended);
}

TEST_F(ClassicUpstream, FailuresAreLoggedAndReportedToTheCaller) {
    struct Case {
        const char* name;
        const char* recordSet;
        const char* logged;
    };
    const Case cases[] = {
        {"", "PRICES", "VSUpstream failed - no record name specified (name: )"},
        {"#DR/RATES/", nullptr, "VSUpstream failed - no record name specified (name: #DR/RATES/)"},
        {"EUR=", "", "VSUpstream failed - no record set name specified (name: EUR=)"},
        {"EUR=", "NOSUCH", "VSUpstream failed - CNotFoundException: NOSUCH"},
        {"JPY=", "PRICES", "VSUpstream failed - CNotFoundException: JPY="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        CVSRecordData data(c.name, c.recordSet, 0, 0, nullptr);
        data.AddFieldData(new CVSFieldData("BID", "9"));
        EXPECT_EQ(0, handler.VSUpstream(data, nullptr));
        EXPECT_TRUE(Logged(c.logged));
    }
    EXPECT_EQ(nullptr,
              handler.Node().RecordSets().GetByName("PRICES").Records().FindByName("JPY="));
    EXPECT_EQ("", Input("PRICES", "EUR=", "BID"));
}

TEST_F(ClassicUpstream, OverlongValuesAskTheErrorHandler) {
    RefusingErrorHandler refusing;
    CVSRecordData data("EUR=", "PRICES", 0, 0, nullptr);
    data.AddFieldData(new CVSFieldData("BID", "123456789012"));  // 12 > 10
    data.AddFieldData(new CVSFieldData("ASK", "1234567890"));    // exactly 10
    data.AddFieldData(new CVSFieldData("BID", "abc", 8, 3));     // 8 + 3 > 10
    EXPECT_EQ(1, handler.VSUpstream(data, &refusing));
    EXPECT_TRUE(refusing.IsInitialised());
    EXPECT_EQ(refusing.calls, (Events{"EUR= BID 10 PRICES/EUR=", "EUR= BID 10 PRICES/EUR="}));
    EXPECT_EQ("", Input("PRICES", "EUR=", "BID"));
    EXPECT_EQ("1234567890", Input("PRICES", "EUR=", "ASK"));

    // The default handler warns and lets the value through.
    CVSRecordData longer("GBP=", "PRICES", 0, 0, nullptr);
    longer.AddFieldData(new CVSFieldData("BID", "123456789012"));
    EXPECT_EQ(1, handler.VSUpstream(longer, nullptr));
    EXPECT_TRUE(
        Logged("Overlength field data received for record GBP= field BID. The field data "
               "was [123456789012] with length [12],  the max length for this field is "
               "10. Truncation will occur."));
    EXPECT_NE("", Input("PRICES", "GBP=", "BID"));
}

TEST_F(ClassicUpstream, DropsAndClearsFollowTheNameRules) {
    for (const char* name : {"#DR/RATES/A", "#DR/RATES/B"}) {
        CVSRecordData data(name, nullptr, 0, 0, nullptr);
        data.AddFieldData(new CVSFieldData("RATE", "1"));
        ASSERT_EQ(1, handler.VSUpstream(data, nullptr));
    }
    CVSRecordData data("EUR=", "PRICES", 0, 0, nullptr);
    data.AddFieldData(new CVSFieldData("BID", "7"));
    ASSERT_EQ(1, handler.VSUpstream(data, nullptr));

    EXPECT_EQ(1, handler.ClearVSRecord("#DR/RATES/A"));
    EXPECT_EQ("", Input("RATES", "A", "RATE"));
    EXPECT_EQ(0, handler.ClearVSRecord("#DR/RATES/"));
    EXPECT_TRUE(
        Logged("ClearVSRecord( #DR/RATES/ ) failed - dynamic record name could not be "
               "decomposed"));
    EXPECT_EQ(0, handler.ClearVSRecord("NOSUCH", "X"));
    EXPECT_TRUE(Logged("ClearVSRecord( NOSUCH, X ) failed - CNotFoundException: NOSUCH"));

    handler.events.clear();
    EXPECT_EQ(1, handler.DropRecord("GBP=", "PRICES"));
    EXPECT_EQ(handler.events, (Events{"StaticDrop PRICES/GBP="}));
    EXPECT_EQ(0, handler.DropRecord("GBP=", "PRICES"));
    EXPECT_TRUE(Logged("DropRecord( GBP=, PRICES ) failed - CNotFoundException: GBP="));

    // Inside the caller's transaction a drop joins it rather than ending it early.
    const int ended = xacts.ended;
    {
        nvldata::CScopedDataXact outer(handler.Data(), nvldata::CDataXactInfo::type_DataUpdate);
        EXPECT_EQ(1, handler.DropRecord("B", "RATES"));
        EXPECT_TRUE(handler.Data().IsXactInProgress());
    }
    EXPECT_EQ(ended + 1, xacts.ended);

    // No name: static records are cleared, dynamic ones removed.
    EXPECT_EQ(1, handler.ClearVSRecord(nullptr));
    EXPECT_EQ("", Input("PRICES", "EUR=", "BID"));
    EXPECT_EQ(0u, handler.Node().RecordSets().GetByName("RATES").Records().GetCount());
}

TEST_F(ClassicUpstream, ReadsAndTemplateQuestions) {
    CVSRecordData data("EUR=", "PRICES", 0, 0, nullptr);
    data.AddFieldData(new CVSFieldData("BID", "5"));
    ASSERT_EQ(1, handler.VSUpstream(data, nullptr));
    {
        // The output layer is what reads see; put a value there as the data road would.
        nvldata::CScopedDataXact scope(handler.Data(), nvldata::CDataXactInfo::type_DataUpdate);
        handler.Node()
            .RecordSets()
            .GetByName("PRICES")
            .Records()
            .GetByName("EUR=")
            .GetField("BID")
            .SetValueString(0, "5.5", nvldata::CValue::orh_ASCII);
    }
    qz::QZString value("untouched");
    handler.GetVSFieldValue("EUR=", "BID", value);
    EXPECT_STREQ("5.5", value.data());
    handler.GetVSFieldValue("EUR=", "DYN_REC_NAME", value);
    EXPECT_STREQ("EUR=", value.data());
    value = "untouched";
    handler.GetVSFieldValue("PRICES", "JPY=", "BID", value);
    EXPECT_STREQ("untouched", value.data());
    handler.GetVSFieldValue("NOSUCH=", "BID", value);
    EXPECT_TRUE(
        Logged("GetVSFieldValue( NOSUCH=, BID ) failed - CNotFoundException: Static "
               "Record [NOSUCH=] not found in any Record Set"));

    qz::TValDlist<legacy::CFieldValue> values;
    values.append(legacy::CFieldValue("KEPT", ""));
    handler.GetVSFieldValues("PRICES", "EUR=", values);
    ASSERT_EQ(3u, values.entries());
    EXPECT_STREQ("BID", std::next(values.begin())->GetName().data());
    EXPECT_STREQ("5.5", std::next(values.begin())->GetValue().data());

    qz::QZString templateName;
    EXPECT_EQ(1, handler.GetTemplateForRecord("GBP=", templateName));
    EXPECT_STREQ("PRICES", templateName.data());
    EXPECT_EQ(1, handler.GetTemplateForRecord("#DR/RATES/NEVER", templateName));
    EXPECT_STREQ("RATES", templateName.data());
    EXPECT_EQ(0, handler.GetTemplateForRecord("NOWHERE", templateName));

    int maximum = -1;
    EXPECT_EQ(1, handler.GetTemplateMaxDynRecds("RATES", maximum));
    EXPECT_EQ(16352, maximum);
    qz::QZString config("unchanged");
    nvlclassic::CHXBGHandler::HXBGTemplateType type = nvlclassic::CHXBGHandler::HXBG_TEMPLATE_PAGE;
    EXPECT_EQ(0, handler.GetTemplateConfig("RATES", config, type, false));
    EXPECT_STREQ("unchanged", config.data());
    EXPECT_EQ(1, handler.GetTemplateConfig("RATES", config, type, true));
    EXPECT_EQ(nvlclassic::CHXBGHandler::HXBG_TEMPLATE_DYNAMIC, type);
    EXPECT_EQ(0, handler.GetTemplateForPFSPage("EUR=", templateName));

    // An input handler has no updater: a refresh does nothing and logs nothing.
    const std::size_t logged = plexaro::testing::LogCapture::Entries().size();
    handler.RefreshVSRecord(nullptr);
    handler.RefreshVSRecord("PRICES", "EUR=");
    EXPECT_EQ(logged, plexaro::testing::LogCapture::Entries().size());
}

TEST_F(ClassicUpstream, AnOutputHandlerCannotDropRecords) {
    CRecordingHandler output(nvlclassic::HXBG_OUTPUT);
    EXPECT_EQ(0, output.DropRecord("EUR=", "PRICES"));
}

}  // namespace
