// Copies of the handler's status manager and of its group manager: a copy works on the same
// status tree and frees nothing of it; the group manager's copy keeps a set of known record
// sub-items of its own; the group accessors answer the items the groups were built as.

#include <HandlerFrame/HandlerStatusManager.h>
#include <HandlerFrame/StatusGroupManager.h>
#include <PlexaroCore/StatusDataItem.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>

#include "PerformanceDataPublisher.h"

namespace {

using nvlhand::CHandlerStatusManager;
using nvlhand::CStatusGroupManager;
using nvlstatus::CStatusDataItem;

// A status root that says when it is destroyed.
class CWatchedRoot : public CStatusDataItem {
public:
    CWatchedRoot(std::uint64_t id, nvlstatus::CStatusChangeNotifier* notifier, bool& destroyed)
        : CStatusDataItem(id, 1, 0, nvlstatus::Handler, nvlstatus::posHandler, nullptr, notifier),
          m_destroyed(destroyed) {}
    ~CWatchedRoot() override { m_destroyed = true; }

private:
    bool& m_destroyed;
};

std::size_t CountItems(const CStatusDataItem& item) {
    std::size_t count = 1;
    for (auto it = item.GetSubItemBegin(); it != item.GetSubItemEnd(); ++it) {
        count += CountItems(*it->second);
    }
    return count;
}

// A handler's status tree with one record set and one record under it.
struct Tree {
    Tree() {
        status.InitialiseHandlerItem(7, 1, 0, true);
        CStatusDataItem& root = *status.GetStatusRoot();
        recordSet = new CStatusDataItem(1000, 0, 0, nvlstatus::RecordSet, nvlstatus::posRecordSet,
                                        &root, status.GetNotifier());
        root.AddSubItem(recordSet, std::uint64_t{1000});
        record = new CStatusDataItem(2000, 0, 0, nvlstatus::Record, nvlstatus::posRecord, recordSet,
                                     status.GetNotifier());
        recordSet->AddSubItem(record, std::uint64_t{2000});
    }
    // A status client opens the record: its groups are built and their identifiers learnt.
    void WatchRecord() {
        record->AddRecipient(5);
        status.OnRecordSubscriptionOpened(*record);
    }

    CHandlerStatusManager status;
    CStatusDataItem* recordSet = nullptr;
    CStatusDataItem* record = nullptr;
};

TEST(StatusGroupManager, AccessorsAnswerTheHandlerGroupsOnceBuilt) {
    CHandlerStatusManager status;
    const CStatusGroupManager& groups = status.GetStatusGroupManager();
    EXPECT_EQ(nullptr, groups.GetHdlrPerformanceGroup());
    EXPECT_EQ(nullptr, groups.GetHdlrComponentStatusGroup());
    EXPECT_EQ(nullptr, status.GetPerformanceDataPublisher());

    status.InitialiseHandlerItem(7, 1, 0, true);
    CStatusDataItem& root = *status.GetStatusRoot();
    ASSERT_NE(nullptr, groups.GetHdlrPerformanceGroup());
    EXPECT_EQ(root.GetSubItem(std::uint64_t{9}), groups.GetHdlrPerformanceGroup());
    EXPECT_EQ(root.GetSubItem(std::uint64_t{57}), groups.GetHdlrComponentStatusGroup());
    EXPECT_EQ(root.GetSubItem(std::uint64_t{101}), groups.GetHdlrHourlyStatsGroup());
    EXPECT_EQ(status.GetComponentGroup(), groups.GetHdlrComponentStatusGroup());
    EXPECT_TRUE(groups.GetHdlrPerformanceGroup()->IsGroup());
    EXPECT_TRUE(groups.IsOutputHandler());
}

TEST(StatusGroupManager, SelfAssignmentLeavesTheSetUnchanged) {
    Tree tree;
    tree.WatchRecord();
    CStatusGroupManager& groups = tree.status.GetStatusGroupManager();
    const std::set<std::uint64_t> known = groups.GetKnownRecordSubItems();
    ASSERT_FALSE(known.empty());
    EXPECT_EQ(1u, known.count(101));
    EXPECT_EQ(1u, known.count(128));

    CStatusGroupManager& same = groups;
    groups = same;
    EXPECT_EQ(known, groups.GetKnownRecordSubItems());
    EXPECT_NE(nullptr, groups.GetHdlrPerformanceGroup());
}

TEST(StatusGroupManager, DestroyingACopyLeavesTheSourceSetAndEveryItem) {
    Tree tree;
    tree.WatchRecord();
    CStatusGroupManager& groups = tree.status.GetStatusGroupManager();
    const std::set<std::uint64_t> known = groups.GetKnownRecordSubItems();
    const std::size_t items = CountItems(*tree.status.GetStatusRoot());
    {
        CStatusGroupManager copy(groups);
        EXPECT_EQ(known, copy.GetKnownRecordSubItems());
        EXPECT_EQ(groups.GetHdlrPerformanceGroup(), copy.GetHdlrPerformanceGroup());
        EXPECT_EQ(groups.GetHdlrComponentStatusGroup(), copy.GetHdlrComponentStatusGroup());
        CStatusGroupManager assigned(tree.status);
        assigned = groups;
        EXPECT_EQ(known, assigned.GetKnownRecordSubItems());
    }
    EXPECT_EQ(known, groups.GetKnownRecordSubItems());
    EXPECT_EQ(items, CountItems(*tree.status.GetStatusRoot()));

    // The source still removes exactly the record's groups when the client leaves.
    tree.record->RemoveRecipient(5);
    tree.status.OnRecordSubscriptionClosed(*tree.record);
    EXPECT_EQ(nullptr, tree.record->GetSubItem(std::uint64_t{101}, true));
    EXPECT_EQ(nullptr, tree.record->GetSubItem(std::uint64_t{128}, true));
}

TEST(HandlerStatusManagerCopy, SharesTheTreeAndThePublisherAndFreesNothing) {
    Tree tree;
    tree.WatchRecord();
    // Only the address is compared; nothing calls the publisher here.
    auto* publisher = reinterpret_cast<nvlhand::impl::CPerformanceDataPublisher*>(&tree);
    tree.status.SetPerformancePublisher(publisher);
    CStatusDataItem* root = tree.status.GetStatusRoot();
    const std::size_t items = CountItems(*root);
    {
        CHandlerStatusManager copy(tree.status);
        EXPECT_EQ(root, copy.GetStatusRoot());
        EXPECT_EQ(tree.status.GetNotifier(), copy.GetNotifier());
        EXPECT_EQ(publisher, copy.GetPerformanceDataPublisher());
        EXPECT_TRUE(copy.IsOutputHandler());
        EXPECT_EQ(tree.status.GetStatusGroupManager().GetKnownRecordSubItems(),
                  copy.GetStatusGroupManager().GetKnownRecordSubItems());
        EXPECT_EQ(tree.status.GetStatusGroupManager().GetHdlrPerformanceGroup(),
                  copy.GetStatusGroupManager().GetHdlrPerformanceGroup());
        // The copy edits the shared tree.
        copy.EditItem(std::uint64_t{58}, std::int32_t{4});
        auto heap = std::make_unique<CHandlerStatusManager>(copy);
        EXPECT_EQ(root, heap->GetStatusRoot());
    }
    tree.status.SetPerformancePublisher(nullptr);
    ASSERT_EQ(root, tree.status.GetStatusRoot());
    EXPECT_EQ(items, CountItems(*root));
    std::int32_t warnings = 0;
    tree.status.GetItemData(std::uint64_t{58}, warnings);
    EXPECT_EQ(4, warnings);
}

TEST(HandlerStatusManagerCopy, AssignmentFreesOnlyWhatTheTargetOwnedAndNobodyElseUses) {
    Tree tree;
    bool ownDestroyed = false;
    {
        CHandlerStatusManager other;
        other.SetStatusRoot(new CWatchedRoot(9, other.GetNotifier(), ownDestroyed));
        other = tree.status;
        // Its own tree went; it now works on the tree it was given.
        EXPECT_TRUE(ownDestroyed);
        EXPECT_EQ(tree.status.GetStatusRoot(), other.GetStatusRoot());
        other = other;
        EXPECT_EQ(tree.status.GetStatusRoot(), other.GetStatusRoot());
    }
    EXPECT_NE(nullptr, tree.status.GetStatusRoot()->GetSubItem(std::uint64_t{57}, true));

    // A manager assigned from its own copy keeps the tree: the copy still uses it.
    bool sharedDestroyed = false;
    CHandlerStatusManager owner;
    owner.SetStatusRoot(new CWatchedRoot(11, owner.GetNotifier(), sharedDestroyed));
    {
        CHandlerStatusManager copy(owner);
        owner = copy;
        EXPECT_FALSE(sharedDestroyed);
        EXPECT_EQ(copy.GetStatusRoot(), owner.GetStatusRoot());
    }
    EXPECT_FALSE(sharedDestroyed);
}

}  // namespace
