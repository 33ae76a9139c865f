#include <ConfigModelKit/ConfigEnumToXact.h>

#include <gtest/gtest.h>

#include "ModelKitTestSupport.h"

using namespace modelkittest;

namespace {

class ConfigToXactTest : public ::testing::Test {
protected:
    void SetUp() override {
        H& h = config_.Handlers().Add("H");
        h.Properties().SetInt(H::rt_HandId, 7, false);
        RS& rs = h.RecordSets().Add("R");
        rs.Sources().Add("S");
        rs.Fields().Add("F");
        R& r = rs.Records().Add("X");
        r.SourceMappings().Add("S");
    }
    // The operations without property edits.
    static std::vector<std::string> Structure(const nvlcfg::CConfigXact& xact) {
        std::vector<std::string> out;
        for (const std::string& op : Ops(xact))
            if (op.rfind("set ", 0) != 0 && op.rfind("null ", 0) != 0) out.push_back(op);
        return out;
    }
    nvlcfg::CConfig config_;
};

TEST_F(ConfigToXactTest, WholeConfigurationBecomesNestedAdds) {
    nvlcfg::CConfigXact xact;
    CConfigEnumToXact writer(xact, true, false);
    nvlcfg::CConfigEnumParams params(writer);
    config_.Enumerate(params);
    writer.Close();
    EXPECT_EQ(Structure(xact),
              (std::vector<std::string>{"add Handler H", "add RecordSet R", "add Source S", "end",
                                        "add Field F", "end", "add Record X",
                                        "add SourceMapping S", "end", "end", "end", "end"}));
    const auto ops = Ops(xact);
    EXPECT_NE(std::find(ops.begin(), ops.end(), "set 5=7"), ops.end());  // rt_HandId
}

TEST_F(ConfigToXactTest, RuntimePropertiesLeftOutButNullsKept) {
    nvlcfg::CConfigXact xact;
    CConfigEnumToXact writer(xact, false, false);
    nvlcfg::CConfigEnumParams params(writer);
    params.SetType(nvlcfg::CConfigEnumParams::Handlers);
    config_.Enumerate(params);
    writer.Close();
    const auto ops = Ops(xact);
    EXPECT_EQ(std::find(ops.begin(), ops.end(), "set 5=7"), ops.end());
    EXPECT_EQ(std::find(ops.begin(), ops.end(), "null 5"), ops.end());
    EXPECT_NE(std::find(ops.begin(), ops.end(), "null 3"), ops.end());  // Class, null
}

TEST_F(ConfigToXactTest, ParentsOfAVisitedRecordSetAreEdited) {
    nvlcfg::CConfigXact xact;
    CConfigEnumToXact writer(xact, true, true);
    nvlcfg::CConfigEnumParams params(writer);
    params.SetType(nvlcfg::CConfigEnumParams::HandlerRecordSets);
    params.SetHandler("H");
    config_.Enumerate(params);
    writer.Close();
    EXPECT_EQ(Structure(xact),
              (std::vector<std::string>{"edit Handler H", "add RecordSet R", "end", "end"}));
}

TEST_F(ConfigToXactTest, LocatorEndsWhatIsOpenBelowOnly) {
    const H& h = config_.Handlers().GetByName("H");
    const RS& rs = h.RecordSets().GetByName("R");
    const R& r = rs.Records().GetByName("X");
    nvlcfg::CConfigXact xact;
    CConfigXactEntityLocator locator(xact);
    locator.CloseHandler();  // nothing open: nothing written
    locator.GoHandler(&h, false, true);
    locator.GoRecordSet(&rs, false, true);
    locator.GoRecord(&r, false, true);
    locator.GoSourceMapping(&r.SourceMappings().GetByName("S"), true);
    locator.GoRecord(&r, true, true);  // same record: only its mapping ends
    locator.GoSourceMapping(&r.SourceMappings().GetByName("S"), true);
    locator.GoField(&rs.Fields().GetByName("F"), false);  // ends mapping and record first
    locator.CloseHandler();
    EXPECT_EQ(Ops(xact), (std::vector<std::string>{
                             "edit Handler H", "edit RecordSet R", "edit Record X",
                             "edit SourceMapping S", "end", "edit SourceMapping S", "end", "end",
                             "add Field F", "end", "end", "end"}));
}

TEST_F(ConfigToXactTest, FieldCollectorKeepsVisitingOrder) {
    config_.Handlers().GetByName("H").RecordSets().GetByName("R").Fields().Add("A");
    CFieldCollector collector;
    nvlcfg::CConfigEnumParams params(collector);
    config_.Enumerate(params);
    ASSERT_EQ(collector.GetFields().size(), 2u);
    EXPECT_EQ(collector.GetFields()[0]->GetName(), "A");
    EXPECT_EQ(collector.GetFields()[1]->GetName(), "F");
}

}  // namespace
