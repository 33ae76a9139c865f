// The test handler's commands against a real status tree: what each logs and the values that
// the business layer and mode commands set.

#include <PlexaroTesting/LogCapture.h>

#include <gtest/gtest.h>

#include "TestCommands.h"
#include "TestModel.h"

namespace {

using looptest::CTestCommands;
using nvlstatus::CControlParam;
using nvlstatus::ControlParams;

struct StatusTree {
    nvlstatus::CStatusManager manager;
    nvlstatus::CStatusDataItem* business = nullptr;
    nvlstatus::CStatusDataItem* mode = nullptr;
    StatusTree() {
        manager.SetStatusRoot(new nvlstatus::CStatusDataItem());
        business = manager.AddSubItem(5, 1, CTestCommands::c_businessLayerControlId,
                                      nvlstatus::Other, nvlstatus::posUnknown);
        mode = manager.AddSubItem(6, 1, CTestCommands::c_modeControlId, nvlstatus::Other,
                                  nvlstatus::posUnknown);
        business->SetData(std::int32_t{9}, false);
        mode->SetData(std::int32_t{9}, false);
    }
    static std::int32_t ValueOf(const nvlstatus::CStatusDataItem& item) {
        std::int32_t value = -1;
        item.GetData(value);
        return value;
    }
};

// A command's path: the top item's index, then the item's.
HierarchyItemID Path(const StatusTree& tree, std::uint64_t index) {
    HierarchyItemID path;
    path.push_back(tree.manager.GetStatusRoot()->GetIndex());
    path.push_back(index);
    return path;
}

TEST(TestCommands, HandlerCommandsAndUnknownControlIds) {
    plexaro::testing::LogCapture log;
    CTestCommands commands(nullptr);
    const ControlParams none;
    commands.OnCommand(300, 1, none, {}, nullptr, nullptr);
    commands.OnCommand(300, 2, none, {}, nullptr, nullptr);
    commands.OnCommand(301, 1, none, {}, nullptr, nullptr);
    commands.OnCommand(301, 7, none, {}, nullptr, nullptr);
    commands.OnCommand(399, 1, none, {}, nullptr, nullptr);
    commands.OnCommand(302, 1, none, {}, nullptr, nullptr);  // no record set: nothing
    commands.OnCommand(304, 1, none, {}, nullptr, nullptr);
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_INFO, "Run handler command one"));
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_ERROR, "Unknown command identifier"));
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_INFO, "Running command two (conflation operation"));
    EXPECT_EQ(1,
              log.Count(btl::LOG_LEVEL_ERROR, "Unable to apply undefined conflation command [7]"));
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_ERROR, "Unable to apply unrecognised command 399"));
    EXPECT_EQ(
        1, log.Count(btl::LOG_LEVEL_ERROR, "Unable to perform operation on undefined connection"));
    EXPECT_EQ(6u, log.Entries().size());
}

TEST(TestCommands, RecordSetAndRecordCommandsLogTheirParametersInOrder) {
    plexaro::testing::LogCapture log;
    looptest::testing::TestModel model;
    nvldata::CRecordSet& recordSet = model.AddRecordSet("PRICES", {{"BID"}}, {"R1"});
    const nvldata::CRecord& record = recordSet.Records().GetByName("R1");
    CTestCommands commands(nullptr);
    const std::string time0 = CTestCommands::FormatCommandTime(0);
    EXPECT_EQ(25u, time0.size());
    EXPECT_EQ('\n', time0.back());

    ControlParams three = {CControlParam(40),    CControlParam(1, 9),    CControlParam(0),
                           CControlParam(0, 60), CControlParam("hello"), CControlParam(1)};
    commands.OnCommand(302, 1, three, {}, &recordSet, nullptr);
    const std::vector<std::string> expected = {"Run record set command three, record set PRICES",
                                               "Setting conflation percentage to 40",
                                               "Setting suspension range to 1 (lower), 9 (upper)",
                                               "Setting suspension on " + time0,
                                               "Setting suspend duration to " + time0 +
                                                   " (begin), " +
                                                   CTestCommands::FormatCommandTime(60) + " (end)",
                                               "Note parameter hello",
                                               "Unknown parameter for command three"};
    std::vector<std::string> logged;
    for (const auto& entry : log.Entries()) logged.push_back(entry.text);
    EXPECT_EQ(expected, logged);

    log.Clear();
    ControlParams four = {CControlParam(true), CControlParam(5)};
    commands.OnCommand(303, 1, four, {}, &recordSet, &record);
    commands.OnCommand(303, 1, four, {}, &recordSet, nullptr);  // no record: nothing
    commands.OnCommand(303, 2, four, {}, &recordSet, &record);
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_INFO,
                           "Run record set command four, record set PRICES, record R1"));
    EXPECT_EQ(
        1, log.Count(btl::LOG_LEVEL_INFO, "Setting record suspension state for record R1 to TRUE"));
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_INFO, "Setting conflation percentage to 5"));
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_ERROR, "Unknown command identifier"));
}

TEST(TestCommands, BusinessLayerAndModeStatesSetTheItemValue) {
    plexaro::testing::LogCapture log;
    StatusTree tree;
    CTestCommands commands(&tree.manager);
    const ControlParams none;
    const struct {
        std::uint16_t controlId;
        std::uint16_t commandId;
        const char* text;
        std::int32_t value;
    } cases[] = {
        {305, 0, "Setting business layer state to RED", 0},
        {305, 1, "Setting business layer state to BLUE", 1},
        {305, 2, "Setting business layer state to YELLOW", 2},
        {305, 9, "Unable to set undefined business layer state.  Setting state to RED", 0},
        {306, 1, "Setting mode state to BETA", 1},
        {306, 3, "Setting mode state to DELTA", 2},
        {306, 0, "Setting mode state to ALPHA", 0},
        {306, 2, "Setting mode state to GAMMA", 2},
        {306, 8, "Unable to set undefined business layer state.  Setting state to ALPHA", 0},
    };
    for (const auto& c : cases) {
        log.Clear();
        nvlstatus::CStatusDataItem* item = c.controlId == 305 ? tree.business : tree.mode;
        commands.OnCommand(c.controlId, c.commandId, none, Path(tree, item->GetIndex()), nullptr,
                           nullptr);
        EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_INFO, c.text)) << c.text;
        EXPECT_EQ(c.value, StatusTree::ValueOf(*item)) << c.text;
    }

    // A path that names no item changes nothing.
    log.Clear();
    tree.mode->SetData(std::int32_t{7}, false);
    commands.OnCommand(306, 1, none, Path(tree, 77), nullptr, nullptr);
    EXPECT_EQ(
        1, log.Count(btl::LOG_LEVEL_ERROR, "Unable to perform operation. Invalid business layer"));
    EXPECT_EQ(7, StatusTree::ValueOf(*tree.mode));
    commands.OnCommand(304, 0, none, Path(tree, tree.mode->GetIndex()), nullptr, nullptr);
    EXPECT_EQ(
        1, log.Count(btl::LOG_LEVEL_ERROR, "Unable to perform operation on undefined connection"));
}

TEST(TestCommands, StatusItemsGetTheirControlIds) {
    nvlstatus::CStatusDataItem handler, recordSet, record;
    CTestCommands::OnSetHandlerControlID(handler);
    CTestCommands::OnSetRecordSetControlID(recordSet);
    CTestCommands::OnSetRecordControlID(record);
    EXPECT_EQ(300, handler.GetControlID());
    EXPECT_EQ(302, recordSet.GetControlID());
    EXPECT_EQ(303, record.GetControlID());
}

}  // namespace
