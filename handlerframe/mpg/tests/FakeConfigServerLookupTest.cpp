// The fake Configuration Server prepares what it publishes as the real one does: the reverse
// lookup of destination handlers runs on its configuration, so an input handler's image names
// the output handlers that map its items, and later transactions keep the lists current.

#include <PlexaroTestPeers/FakeConfigServer.h>

#include <PlexaroCore/ConfigItems.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace plexaro::testing;

std::string List(const nvlcmn::TPropertySet<nvlcfg::CField, unsigned int>& props, unsigned id) {
    if (props.IsPropertyNull(id)) return "null";
    std::uint64_t count = 0;
    const std::int32_t* values = props.GetPropertyArray(id, count);
    std::string out;
    for (std::uint64_t k = 0; k < count; ++k) out += (k ? "," : "") + std::to_string(values[k]);
    return "[" + out + "]";
}

std::vector<FakeHandler> MinimalPair() {
    FakeRecordSet prices{"Prices", {"BID", "TXT"}, {"EUR="}};
    FakeRecordSet quotes{"Quotes", {}, {"EURUSD"}};
    quotes.sources = {{"S1", "ScriptInHand", "Prices"}};
    quotes.mappedFields = {{"BID", "S1", "BID"}};
    quotes.mappings = {{"EURUSD", "S1", "EUR="}};
    FakeRecordSet page{"Page", {}, {"P1"}};
    page.pageBased = true;
    page.pageWidth = 40;
    page.pageHeight = 2;
    page.sources = {{"S1", "ScriptInHand", "Prices"}};
    page.mappedFields = {{"NAME", "S1", "TXT", 1, 10, 5}};
    page.mappings = {{"P1", "S1", "EUR="}};
    return {FakeHandler{"ScriptInHand", 1, 1, {prices}},
            FakeHandler{"PrintOutHand", 2, 2, {quotes, page}}};
}

TEST(FakeConfigServerLookup, ImagesCarryTheDestinationListsAndTransactionsKeepThemCurrent) {
    FakeConfigServer server;
    server.SetHandlers(MinimalPair());
    server.InspectConfig([](const nvlcfg::CConfig& config) {
        const auto& prices =
            config.Handlers().GetByName("ScriptInHand").RecordSets().GetByName("Prices");
        EXPECT_EQ("[2]", List(prices.Fields().GetByName("BID").Properties(),
                              nvlcfg::CField::rt_Handlers));
        EXPECT_EQ("[2]", List(prices.Fields().GetByName("TXT").Properties(),
                              nvlcfg::CField::rt_Handlers));
        EXPECT_FALSE(prices.Records().GetByName("EUR=").Properties().IsPropertyNull(
            nvlcfg::CRecord::rt_Handlers));
    });
    nvlcfg::CConfigXact image;
    server.WriteImage("ScriptInHand", image);
    std::string text;
    nvlcfg::CConfigXact::ToString(image, text);
    EXPECT_NE(std::string::npos, text.find("rt_Handlers")) << text;

    // The output handler stops mapping TXT: the input field's list empties.
    server.Publish([](nvlcfg::CConfigXact& x) {
        x.BeginEdit(nvlcfg::Handler, "PrintOutHand");
        x.BeginEdit(nvlcfg::RecordSet, "Page");
        x.Remove(nvlcfg::Field, "NAME");
        x.EndEdit(nvlcfg::RecordSet);
        x.EndEdit(nvlcfg::Handler);
    });
    server.InspectConfig([](const nvlcfg::CConfig& config) {
        const auto& prices =
            config.Handlers().GetByName("ScriptInHand").RecordSets().GetByName("Prices");
        EXPECT_EQ("null", List(prices.Fields().GetByName("TXT").Properties(),
                               nvlcfg::CField::rt_Handlers));
        EXPECT_EQ("[2]", List(prices.Fields().GetByName("BID").Properties(),
                              nvlcfg::CField::rt_Handlers));
    });
}

}  // namespace
