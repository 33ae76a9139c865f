// Images built from a data-model enumeration: what a handler interested in part of a record
// set receives, and how excluded records and every-layer images are written.

#include "DataEnumToXact.h"

#include <PlexaroCore/DataModel.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using nvldata::CDataEnumParams;
using nvldata::CDataEnumToXact;
using nvldata::CDataXact;

struct Model {
    nvldata::CData data{true};
    nvldata::CHandler& handler = data.Handlers().Add("H");
    std::uint64_t layer0 = handler.AllocateLayer("Outgoing Data");
    std::uint64_t layer1 = handler.AllocateLayer("Incoming Data");
    nvldata::CRecordSet& recordSet = handler.RecordSets().Add("RS");
    nvldata::CFieldDef& f0 = recordSet.FieldDefs().Add("F0");
    nvldata::CFieldDef& f1 = recordSet.FieldDefs().Add("F1");
    nvldata::CRecord& r1 = recordSet.Records().Add("R1");
    nvldata::CRecord& r2 = recordSet.Records().Add("R2");

    Model() {
        nvldata::CScopedDataXact scope(data, nvldata::CDataXactInfo::type_ConfigChange);
        const std::vector<std::int32_t> two = {2}, three = {3};
        f0.Properties().SetPropertyArray(nvldata::CFieldDef::prop_InterestedHandlers, two.data(), 1,
                                         true);
        f1.Properties().SetPropertyArray(nvldata::CFieldDef::prop_InterestedHandlers, three.data(),
                                         1, true);
        r1.GetField("F0").SetValueASCIIString(layer0, "a");
        r1.GetField("F0").SetValueASCIIString(layer1, "b");
        r2.GetField("F0").SetValueASCIIString(layer0, "c");
        r1.GetField("F1").SetValueASCIIString(layer0, "x");
    }
    std::string Image(std::int32_t rtgid, std::int64_t layer,
                      const std::set<const nvldata::CRecord*>* excluded) {
        CDataXact xact;
        CDataEnumToXact toXact(xact, true, true, layer, excluded);
        CDataEnumParams params(toXact);
        params.SetType(CDataEnumParams::enum_InterestedHandler);
        params.SetRTGID(rtgid);
        data.Enumerate(params);
        toXact.Close();
        return nvldata::GetXactTraceText(xact);
    }
};

TEST(DataEnumToXact, ImageHoldsWhatTheHandlerIsInterestedInAndLeavesOutExcludedValues) {
    Model m;
    const std::set<const nvldata::CRecord*> excluded = {&m.r2};
    const std::string image = m.Image(2, 0, &excluded);
    for (const char* wanted : {"<Add Handler H>", "<Add RecordSet RS>", "<Add FieldDef F0>",
                               "<Add Record R1>", "<Add Record R2>", "= \"a\""})
        EXPECT_NE(image.find(wanted), std::string::npos) << wanted << "\n" << image;
    // The walk visits every field definition of the record set, but only the values of interest.
    for (const char* unwanted : {"\"x\"", "\"c\"", "\"b\""})
        EXPECT_EQ(image.find(unwanted), std::string::npos) << unwanted << "\n" << image;
    // Every opened item is closed again.
    EXPECT_NE(image.find("</Record></RecordSet></Handler>"), std::string::npos) << image;
}

TEST(DataEnumToXact, EveryLayerImage) {
    Model m;
    const std::string image = m.Image(2, -1, nullptr);
    EXPECT_NE(image.find("lid 0 = \"a\""), std::string::npos) << image;
    EXPECT_NE(image.find("lid 1 = \"b\""), std::string::npos) << image;
}

}  // namespace
