// The status models of the Kernel and the System Manager and the subscriber bookkeeping,
// without a link.

#include <ProcStatusKit/KernelStatusManager.h>
#include <ProcStatusKit/StatusSubscriberStatusSubMgr.h>
#include <ProcStatusKit/SysMgrStatusManager.h>

#include <PlexaroTesting/LogCapture.h>

#include <gtest/gtest.h>

namespace {

TEST(KernelStatusManager, HandlerGroupsHoldTheirItemsAndMissingGroupsAreLogged) {
    plexaro::testing::LogCapture log;
    CKernelStatusManager model;
    model.AddHandler(0);
    model.AddHandler(1);
    model.SetHandlerName(1, "H1");
    model.SetHandlerType(1, 10);
    model.UpdateHandlerGroupItem(1, 64, std::int64_t{1234});

    nvlstatus::CStatusDataItem* group = model.GetHandlerGroup(1);
    ASSERT_NE(group, nullptr);
    for (std::uint64_t id : {133, 61, 60, 64, 62, 63, 127}) {
        EXPECT_NE(group->GetSubItem(id, true), nullptr) << id;
    }
    std::string name;
    model.GetItemData(HierarchyItemID{1, 2, 1, 133}, name);
    EXPECT_EQ(name, "H1");
    std::int64_t ping = 0;
    model.GetItemData(HierarchyItemID{1, 2, 1, 64}, ping);
    EXPECT_EQ(ping, 1234);
    // The Kernel's own group and the handler groups' collection.
    EXPECT_NE(model.GetStatusDataItem(HierarchyItemID{1, 2, 9999999}), nullptr);
    EXPECT_EQ(model.GetKernelItem()->GetSubItem(std::uint64_t{10000010}, true)->GetSubItemCount(),
              2u);

    model.UpdateHandlerGroupItem(5, 61, true);
    EXPECT_EQ(log.Count(btl::LOG_LEVEL_ERROR,
                        "Unable to update status data item for non-existent group 5"),
              1);
}

TEST(SysMgrStatusManager, GroupsAndTheFaultToleranceGroupRebuild) {
    CSysMgrStatusManager model(true, true);
    bool flag = false;
    model.GetItemData(std::uint64_t{78}, flag);
    EXPECT_TRUE(flag);
    model.UpdateProcessGroupItem(3, 61, true);
    model.UpdateProcessGroupItem(2, 10000002, std::int32_t{2});
    model.UpdateProcessGroupItem(4, 64, std::int64_t{99});
    std::int32_t restarts = 0;
    model.GetItemData(HierarchyItemID{1, 2, 10000002}, restarts);
    EXPECT_EQ(restarts, 2);
    model.GetItemData(HierarchyItemID{1, 3, 61}, flag);
    EXPECT_TRUE(flag);

    model.EditItem(std::uint64_t{79}, true);
    model.ResetFTOLGroup(false, false);
    model.GetItemData(std::uint64_t{79}, flag);
    EXPECT_FALSE(flag);
    model.GetItemData(std::uint64_t{78}, flag);
    EXPECT_FALSE(flag);
    EXPECT_EQ(model.GetStatusRoot()->GetSubItem(std::uint64_t{77}, true)->GetSubItemCount(), 8u);
}

TEST(StatusSubscriberStatusSubMgr, SourcesSubscribeUnsubscribeAndRemovedItemsAreForgotten) {
    CKernelStatusManager model;
    model.AddHandler(0);
    model.AddHandler(1);
    CStatusSubscriberStatusSubMgr subs(model);
    nvlstatus::CStatusDataItem* a = model.GetStatusDataItem(HierarchyItemID{1, 2, 0, 61});
    nvlstatus::CStatusDataItem* b = model.GetStatusDataItem(HierarchyItemID{1, 2, 1, 61});
    subs.Subscribe(*a, 7, true);
    subs.Subscribe(*a, 7, true);
    subs.Subscribe(*b, 7, true);
    subs.Subscribe(*b, 8, true);
    EXPECT_EQ(a->GetRecipCount(), 1u);
    EXPECT_EQ(subs.GetSubscriptionCount(7), 2u);
    subs.Subscribe(*a, 7, false);
    EXPECT_FALSE(a->HasSubscriptions());

    // Handler 1's group goes: its items leave the bookkeeping with it.
    model.GetKernelItem()->RemoveSubItemAndNotify(std::uint64_t{1});
    EXPECT_EQ(subs.GetSubscriptionCount(7), 0u);
    EXPECT_EQ(subs.GetSubscriptionCount(8), 0u);
    subs.UnsubscribeAll(7);

    subs.Subscribe(*a, 9, true);
    subs.UnsubscribeAll(9);
    EXPECT_FALSE(a->HasSubscriptions());
}

}  // namespace
