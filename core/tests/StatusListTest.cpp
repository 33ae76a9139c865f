// Status lists: rows grow by blocks, only changed rows notify, rows beyond the new list are
// cleared, rows made at construction take lines, and the last block can be removed.

#include <PlexaroCore/StatusList.h>
#include <PlexaroCore/StatusManager.h>

#include <gtest/gtest.h>

namespace {

using namespace nvlstatus;

struct Counter : IStatusChange {
    void OnStatusAdd(CStatusDataItem&) override { ++adds; }
    void OnStatusEdit(CStatusDataItem&) override { ++edits; }
    void OnStatusRemove(CStatusDataItem&) override { ++removes; }
    void OnStatusRemoveFromGroup(CStatusDataItem&, CStatusDataItem&) override {}
    void OnStatusRename(CStatusDataItem&) override {}
    void OnStatusAddSubItem(CStatusDataItem&, CStatusDataItem&) override {}
    void OnXactBeginning(const CStatusDataItem&) override {}
    void OnXactEnded(const CStatusDataItem&) override {}
    int adds = 0, edits = 0, removes = 0;
};

struct List : CStatusList {
    using CStatusList::CStatusList;
    using CStatusList::RemoveItems;
};

struct Fixture {
    Fixture() {
        manager.SetStatusRoot(
            new CStatusDataItem(1, 0, 0, Process, posProcess, nullptr, manager.GetNotifier()));
        manager.GetNotifier()->Register(counter);
    }
    CStatusDataItem* Root() { return manager.GetStatusRoot(); }
    std::vector<std::string> Rows(const CStatusList& list) {
        std::vector<std::string> texts;
        const CStatusDataItem* group = list.GetListGroup();
        for (auto it = group->GetSubItemBegin(); it != group->GetSubItemEnd(); ++it) {
            std::string text;
            it->second->GetData(text);
            texts.push_back(text);
        }
        return texts;
    }
    CStatusManager manager;
    Counter counter;
};

TEST(StatusList, GrowsByBlocksAndNotifiesOnlyChangedRows) {
    Fixture f;
    List list(f.Root(), posProcessSubItem, 10, 0, 40, 0);
    list.UpdateList(std::vector<std::string>{"a", "b", "c"});
    EXPECT_EQ(list.GetRowCount(), 10u);
    EXPECT_EQ(f.Rows(list), (std::vector<std::string>{"a", "b", "c", "", "", "", "", "", "", ""}));
    const int edits = f.counter.edits;
    list.UpdateList(std::vector<std::string>{"a", "b", "c"});
    EXPECT_EQ(f.counter.edits, edits);
    list.UpdateList(std::vector<std::string>{"a", "B", "c"});
    EXPECT_EQ(f.counter.edits, edits + 1);
    qz::TValDlist<qz::QZString> two;
    two.append("a");
    two.append("B");
    list.UpdateList(two);
    EXPECT_EQ(f.counter.edits, edits + 2);
    EXPECT_EQ(f.Rows(list)[2], "");
    EXPECT_EQ(f.counter.adds, 0);

    // The group is in the group collection only, as it has no control ID.
    EXPECT_TRUE(f.Root()
                    ->GetSubItem(std::uint64_t{id_GroupCollection})
                    ->ContainsValue(list.GetListGroup()));
    EXPECT_FALSE(f.Root()
                     ->GetSubItem(std::uint64_t{id_ControlCollection})
                     ->ContainsValue(list.GetListGroup()));

    list.RemoveItems();
    EXPECT_EQ(list.GetRowCount(), 0u);
    EXPECT_EQ(f.counter.removes, 10);
    EXPECT_EQ(list.GetListGroup()->GetSubItemCount(), 0u);
}

TEST(StatusList, RowsMadeAtConstructionTakeLines) {
    Fixture f;
    List list(f.Root(), posProcessSubItem, 2, 3, 40, 7);
    EXPECT_EQ(list.GetRowCount(), 3u);
    list.UpdateList(std::vector<std::string>{"x", "y", "z", "w"});
    EXPECT_EQ(f.Rows(list), (std::vector<std::string>{"x", "y", "z", "w", ""}));
    EXPECT_TRUE(f.Root()
                    ->GetSubItem(std::uint64_t{id_ControlCollection})
                    ->ContainsValue(list.GetListGroup()));
}

}  // namespace
