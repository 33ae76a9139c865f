// The reverse lookup of destination handlers over small configurations: which handlers each
// input record set, record and field goes to, the page hints copied to output fields, and the
// pass completing over null flags and IDs.

#include <ConfigModelKit/ReverseLookup.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ModelKitTestSupport.h"

using namespace modelkittest;

namespace {

constexpr std::int32_t c_in = 0x1;
constexpr std::int32_t c_out = 0x2;

std::string List(const nvlcfg::CConfig& config, const std::string& path) {
    // path: "H/RS", "H/RS/record:R" or "H/RS/field:F"
    const auto first = path.find('/');
    const auto second = path.find('/', first + 1);
    const RS& rs = config.Handlers().GetByName(path.substr(0, first)).RecordSets().GetByName(
        path.substr(first + 1, second == std::string::npos ? std::string::npos
                                                           : second - first - 1));
    auto text = [](const auto& props, unsigned int id) {
        if (props.IsPropertyNull(id)) return std::string("null");
        std::uint64_t count = 0;
        const std::int32_t* values = props.GetPropertyArray(id, count);
        std::string out;
        for (std::uint64_t k = 0; k < count; ++k) out += (k ? "," : "") + std::to_string(values[k]);
        return "[" + out + "]";
    };
    if (second == std::string::npos) return text(rs.Properties(), RS::rt_Handlers);
    const std::string item = path.substr(second + 1);
    if (item.rfind("record:", 0) == 0)
        return text(rs.Records().GetByName(item.substr(7)).Properties(), R::rt_Handlers);
    return text(rs.Fields().GetByName(item.substr(6)).Properties(), F::rt_Handlers);
}

// IN (ID 1) holds Q with fields BID, ASK and records X1, X2; OUT (ID 2) and OUT2 (ID 3) map it.
void Base(nvlcfg::CConfig& config) {
    H& in = AddHandler(config, "IN", "TIN", c_in, 1);
    RS& q = AddRecordSet(in, "Q");
    AddField(q, "BID");
    AddField(q, "ASK");
    AddRecord(q, "X1");
    AddRecord(q, "X2");
    for (auto [name, id] : {std::pair<const char*, int>{"OUT", 2}, {"OUT2", 3}}) {
        H& out = AddHandler(config, name, "TOUT", c_out, id);
        RS& p = AddRecordSet(out, "P");
        AddSource(p, "S1", "IN", "Q");
        F& bid = AddField(p, "BID");
        bid.Properties().SetString(F::Source, "S1", false);
        bid.Properties().SetString(F::SourceField, "BID", false);
        AddMapping(AddRecord(p, "Y1"), "S1", "X1");
    }
}

struct Case {
    const char* name;
    std::function<void(nvlcfg::CConfig&)> edit;
    std::vector<std::pair<const char*, const char*>> expected;  // path, list
};

TEST(ReverseLookup, DestinationListsFollowTheOutputSide) {
    const Case cases[] = {
        {"two output handlers",
         [](nvlcfg::CConfig&) {},
         {{"IN/Q/field:BID", "[2,3]"},
          {"IN/Q/field:ASK", "null"},
          {"IN/Q/record:X1", "[2,3]"},
          {"IN/Q/record:X2", "null"},
          {"IN/Q", "null"}}},
        {"a mapping to an unknown record and a field of an unknown source",
         [](nvlcfg::CConfig& c) {
             RS& p = c.Handlers().GetByName("OUT2").RecordSets().GetByName("P");
             p.Records().GetByName("Y1").SourceMappings().GetByName("S1").Properties().SetString(
                 SM::Record, "NOPE", false);
             p.Fields().GetByName("BID").Properties().SetString(F::Source, "S9", false);
         },
         {{"IN/Q/field:BID", "[2]"}, {"IN/Q/record:X1", "[2]"}}},
        {"a dynamic record set takes the name field, or the record set with dynamic fields",
         [](nvlcfg::CConfig& c) {
             RS& p = c.Handlers().GetByName("OUT").RecordSets().GetByName("P");
             p.Properties().SetBool(RS::DynRecdBased, true, false);
             p.Properties().SetString(RS::DRNameSourceField, "ASK", false);
             RS& p2 = c.Handlers().GetByName("OUT2").RecordSets().GetByName("P");
             p2.Properties().SetBool(RS::DynRecdBased, true, false);
             p2.Properties().SetBool(RS::DynFldBased, true, false);
         },
         {{"IN/Q/field:ASK", "[2]"}, {"IN/Q", "[3]"}, {"IN/Q/field:BID", "[2,3]"}}},
        {"a source naming its record set's name field",
         [](nvlcfg::CConfig& c) {
             RS& p = c.Handlers().GetByName("OUT").RecordSets().GetByName("P");
             p.Properties().SetBool(RS::DynRecdBased, true, false);
             p.Sources().GetByName("S1").Properties().SetString(S::DRNameSourceField, "ASK",
                                                               false);
         },
         {{"IN/Q/field:ASK", "[2]"}, {"IN/Q", "null"}}},
        {"null flags and a null handler ID read as false and 0",
         [](nvlcfg::CConfig& c) {
             H& out = c.Handlers().GetByName("OUT");
             out.Properties().SetNull(H::rt_HandId, false);
             out.RecordSets().GetByName("P").Properties().SetNull(RS::DynRecdBased, false);
             c.Handlers().GetByName("IN").RecordSets().GetByName("Q").Properties().SetNull(
                 RS::PageBased, false);
         },
         {{"IN/Q/field:BID", "[0,3]"}, {"IN/Q/record:X1", "[0,3]"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nvlcfg::CConfig config;
        Base(config);
        c.edit(config);
        CReverseLookup lookup;
        lookup.PopulateValues(&config);
        for (const auto& [path, list] : c.expected) EXPECT_EQ(list, List(config, path)) << path;
    }
}

TEST(ReverseLookup, ASecondPassClearsEveryListSoARemovedHandlerDropsOut) {
    nvlcfg::CConfig config;
    Base(config);
    RS& p = config.Handlers().GetByName("OUT2").RecordSets().GetByName("P");
    p.Properties().SetBool(RS::DynRecdBased, true, false);
    p.Properties().SetBool(RS::DynFldBased, true, false);
    CReverseLookup().PopulateValues(&config);
    EXPECT_EQ("[3]", List(config, "IN/Q"));
    config.Handlers().Remove("OUT2");
    CReverseLookup().PopulateValues(&config);
    EXPECT_EQ("null", List(config, "IN/Q"));
    EXPECT_EQ("[2]", List(config, "IN/Q/field:BID"));
    EXPECT_EQ("[2]", List(config, "IN/Q/record:X1"));
}

TEST(ReverseLookup, APageBasedInputFieldGivesItsPlaceToTheOutputFieldsItFeeds) {
    nvlcfg::CConfig config;
    Base(config);
    RS& q = config.Handlers().GetByName("IN").RecordSets().GetByName("Q");
    q.Properties().SetBool(RS::PageBased, true, false);
    F& bid = q.Fields().GetByName("BID");
    bid.Properties().SetInt(F::Row, 2, false);
    bid.Properties().SetInt(F::Col, 10, false);
    bid.Properties().SetInt(F::Length, 5, false);
    F& out = config.Handlers().GetByName("OUT").RecordSets().GetByName("P").Fields().GetByName(
        "BID");
    out.Properties().SetString(F::FormattingStyle, "0.00", false);
    CReverseLookup().PopulateValues(&config);
    EXPECT_EQ(2, out.Properties().GetInt(F::rt_SourceRow));
    EXPECT_EQ(10, out.Properties().GetInt(F::rt_SourceCol));
    EXPECT_EQ(5, out.Properties().GetInt(F::rt_SourceLength));
    EXPECT_TRUE(bid.Properties().GetBool(F::rt_OutputFormatting));
    EXPECT_TRUE(q.Fields().GetByName("ASK").Properties().IsNull(F::rt_OutputFormatting));
}

}  // namespace
