// Status transactions: golden stream bytes, read-back and replay, refusal of kinds that do not
// decode, the text form, the applier's handling of groups and of operations it cannot carry
// out, the tracker's queue, and a seeded in-memory sync of a provider tree onto a replica.

#include "WireTestSupport.h"

#include <PlexaroCore/RoutingFrame.h>
#include <PlexaroCore/StatusModelBuilder.h>
#include <PlexaroCore/StatusTracker.h>
#include <PlexaroCore/StatusXactApplicator.h>
#include <PlexaroCoreTesting/StatusTestSupport.h>

#include <gtest/gtest.h>

namespace {

using namespace nvlstatus;
using nvldata::testing::Bytes;
using nvldata::testing::Hex;
using nvldata::testing::ReadFrom;
using nvldata::testing::Written;

Bytes StreamOf(const CStatusXact& xact) {
    return Written([&](btl::IBTLOutStream& out) {
        nvlipcrt::CRoutingFrame frame;
        xact.Stream(out, frame);
    });
}

struct XactReader : btl::IBTLPersist {
    void Stream(btl::IBTLOutStream&) const override {}
    void Stream(btl::IBTLInStream& in) override { xact.Stream(in); }
    CStatusXact xact;
};

TEST(StatusXact, GoldenBytes) {
    struct Case {
        const char* name;
        std::function<void(CStatusXact&)> build;
        const char* hex;
    };
    const Case cases[] = {
        {"empty", [](CStatusXact&) {}, "10 00 00 00"},
        {"float edit", [](CStatusXact& x) { x.EditStatusData(1.5f); },
         "09 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 F8 3F 10 00 00 00"},
        {"ushort edit", [](CStatusXact& x) { x.EditStatusData(std::uint16_t{258}); },
         "0B 00 00 00 00 00 00 00 00 00 00 00 02 01 10 00 00 00"},
        {"edit by numeric id streams an empty path",
         [](CStatusXact& x) { x.BeginEdit(Other, posProcess, std::uint32_t{0xFFFF0105}); },
         "03 00 00 00 0A 00 00 00 02 00 00 00 00 00 00 00 00 00 00 00 10 00 00 00"},
        {"add by numeric id",
         [](CStatusXact& x) { x.BeginAdd(ItemGroup, posProcess, CStatusAdd(3, 4, 0x0105u)); },
         "01 00 00 00 06 00 00 00 02 00 00 00 01 03 00 04 00 05 01 00 00 10 00 00 00"},
        {"add by path",
         [](CStatusXact& x) {
             x.BeginAdd(Other, posProcess, CStatusAdd(3, 0, {1, 5}));
         },
         "01 00 00 00 0A 00 00 00 02 00 00 00 00 03 00 00 00 02 00 00 00 00 00 00 00 01 00 00 00 "
         "00 00 00 00 05 00 00 00 00 00 00 00 10 00 00 00"},
        {"string edit", [](CStatusXact& x) { x.EditStatusData(std::string("ok")); },
         "0C 00 00 00 00 00 00 00 00 00 00 00 02 00 00 00 6F 6B 10 00 00 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CStatusXact xact;
        c.build(xact);
        const Bytes bytes = StreamOf(xact);
        EXPECT_EQ(Hex(bytes), c.hex);
        XactReader reader;
        ReadFrom(bytes, reader);
        EXPECT_EQ(StreamOf(reader.xact), bytes);
    }
}

TEST(StatusXact, ReadingRefusesKindsThatDoNotDecodeAndAppendsToWhatIsHeld) {
    for (const char* hex : {"0E 00 00 00", "0F 00 00 00", "11 00 00 00", "00 00 00 00"}) {
        SCOPED_TRACE(hex);
        Bytes bytes;
        for (std::size_t k = 0; k < 4; ++k)
            bytes.push_back(std::stoi(std::string(hex + 3 * k, 2), nullptr, 16));
        XactReader reader;
        EXPECT_THROW(ReadFrom(bytes, reader), CStatusXactStreamException);
        EXPECT_TRUE(reader.xact.IsEmpty());
    }
    // A path count beyond the bytes left throws before anything is allocated.
    CStatusXact xact;
    xact.Remove(HierarchyItemID{1, 2});
    Bytes bytes = StreamOf(xact);
    bytes[19] = 0x7F;  // the path's count
    XactReader hostile;
    EXPECT_THROW(ReadFrom(bytes, hostile), btl::BTLBufferUnderrunException);

    XactReader twice;
    ReadFrom(StreamOf(xact), twice);
    ReadFrom(StreamOf(xact), twice);
    EXPECT_EQ(twice.xact.GetOpCount(), 2u);
}

TEST(StatusXact, ChunksBecomeTearOffsAndTheRecipientsAreCopied) {
    CStatusXact xact;
    {
        std::vector<std::int32_t> recipients{9};
        xact.BeginChunk(recipients.data(), recipients.data() + 1);
    }
    xact.EditStatusData(true);
    xact.EndChunk();
    const Bytes bytes = StreamOf(xact);
    // Kind 14, the tear-off header naming 9, the bool edit, kind 15, its trailer, the marker.
    EXPECT_EQ(Hex(Bytes(bytes.begin(), bytes.begin() + 6)), "0E 00 00 00 81 89");
    XactReader reader;
    EXPECT_THROW(ReadFrom(bytes, reader), CStatusXactStreamException);
}

TEST(StatusXact, TextForm) {
    CStatusXact xact;
    xact.BeginAdd(ItemGroup, posProcess, CStatusAdd(3, 0, {1, 5}));
    xact.BeginAdd(Other, posRecordSet, CStatusAdd(4, 2, 0x0105u));
    xact.EndAdd(ItemGroup, posProcess);
    xact.BeginEdit(Other, posProcessSubItem, HierarchyItemID{1, 5});
    xact.EditStatusData(std::uint16_t{7});
    xact.EndEdit(Other, posProcessSubItem);
    xact.RemoveFromGroup(HierarchyItemID{1, 6}, HierarchyItemID{1, 5});
    xact.EndAdd(Other, posProcess);  // an end without a begin keeps the depth at 0
    xact.EditStatusData(2.5f);
    std::string text;
    CStatusXact::ToString(xact, text);
    EXPECT_EQ(text,
              ".: Status Xact Begin:.\n"
              "<Begin Add Type=\"ItemGroup\" Position=\"Process\">\n"
              "\t<Adding Item Vec ID=\"1.5\" Metadata ID=\"3\" Control ID=\"0\">\n"
              "\t<Begin Add Type=\"Other\" Position=\"6\">\n"
              "\t\t<Adding Item DWORD ID=\"261\" Metadata ID=\"4\" Control ID=\"2\">\n"
              "<End Add Type=\"ItemGroup\" Position =\"Process\">\n"
              "<Begin Edit Type=\"Other\" Position=\"ProcessSubItem\" Vec ID =\"1.5\">\n"
              "\t<Edit Data Int=\"7\">\n"
              "<End Edit Type=\"Other\" Position =\"ProcessSubItem\">\n"
              "<Remove Item Vec ID=\"1.6 from group 1.5\">\n"
              "<End Add Type=\"Other\" Position =\"Process\">\n"
              "<Edit Data Float=\"2.5\">\n"
              ".: Status Xact End :.\n");

    // The warning line comes at 16000 characters exactly.
    CStatusXact big;
    CStatusXact::ToString(big, text);
    const std::size_t frame = text.size();
    CStatusXact::ToString(xact, text);
    const std::size_t edit = std::string("<Edit Data String=\"\">\n").size();
    for (std::size_t length : {15999u, 16000u}) {
        CStatusXact sized;
        sized.EditStatusData(std::string(length - frame - edit, 'x'));
        CStatusXact::ToString(sized, text);
        const bool warned = text.rfind("*** dump may be truncated ***\n", 0) == 0;
        EXPECT_EQ(warned, length == 16000u) << length;
    }
}

struct Replica {
    Replica() {
        manager.SetStatusRoot(
            new CStatusDataItem(1, 0, 0, Process, posProcess, nullptr, manager.GetNotifier()));
    }
    void Apply(const CStatusXact& xact) {
        CStatusXactApplicator applicator(*manager.GetStatusRoot());
        xact.Apply(&applicator);
    }
    CStatusManager manager;
};

struct Counter : IStatusChange {
    void OnStatusAdd(CStatusDataItem&) override { ++adds; }
    void OnStatusEdit(CStatusDataItem&) override { ++edits; }
    void OnStatusRemove(CStatusDataItem&) override { ++removes; }
    void OnStatusRemoveFromGroup(CStatusDataItem&, CStatusDataItem&) override { ++leaves; }
    void OnStatusRename(CStatusDataItem&) override {}
    void OnStatusAddSubItem(CStatusDataItem&, CStatusDataItem&) override { ++joins; }
    void OnXactBeginning(const CStatusDataItem&) override { ++begins; }
    void OnXactEnded(const CStatusDataItem&) override { ++ends; }
    int adds = 0, edits = 0, removes = 0, leaves = 0, joins = 0, begins = 0, ends = 0;
};

TEST(StatusApplier, GroupsMembershipAndRemoval) {
    Replica replica;
    Counter counter;
    replica.manager.GetNotifier()->Register(counter);
    CStatusXact xact;
    xact.BeginAdd(ItemGroup, posProcess, CStatusAdd(1, 0, {1, 5}));
    xact.BeginAdd(Other, posProcess, CStatusAdd(2, 0, {1, 6}));
    xact.EndAdd(ItemGroup, posProcess);
    replica.Apply(xact);
    CStatusDataItem* root = replica.manager.GetStatusRoot();
    CStatusDataItem* group = root->GetSubItem(std::uint64_t{5});
    CStatusDataItem* member = root->GetSubItem(std::uint64_t{6});
    ASSERT_NE(group, nullptr);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(counter.adds, 1);
    EXPECT_EQ(counter.joins, 1);
    EXPECT_EQ(member->GetMemberOfGroup(), group);
    EXPECT_TRUE(group->ContainsValue(member));

    // A control ID arrives with a later add of the same item.
    CStatusXact again;
    again.BeginAdd(Other, posProcess, CStatusAdd(2, 9, {1, 6}));
    replica.Apply(again);
    EXPECT_EQ(member->GetControlID(), 9);

    // Removing the group first, then its member: no membership outlives the group.
    CStatusXact removal;
    removal.Remove(HierarchyItemID{1, 5});
    removal.Remove(HierarchyItemID{1, 6});
    replica.Apply(removal);
    EXPECT_EQ(root->GetSubItemCount(), 0u);
    EXPECT_EQ(counter.removes, 2);
    EXPECT_EQ(counter.begins, counter.ends);
}

TEST(StatusApplier, SkipsWhatItCannotCarryOutAndAlwaysEnds) {
    Replica replica;
    Counter counter;
    replica.manager.GetNotifier()->Register(counter);
    CStatusDataItem* item = replica.manager.AddSubItem(7, 1, 0, Other, posProcessSubItem);
    item->SetData(std::int32_t{1}, false);

    CStatusXact xact;
    // An add under a missing parent.
    xact.BeginAdd(Other, posHandlerSubItem, CStatusAdd(1, 0, {1, 40, 41}));
    // A begin edit with the wrong position: its value and end edit must not touch the item.
    xact.BeginEdit(Other, posHandler, HierarchyItemID{1, 7});
    xact.EditStatusData(std::int32_t{99});
    xact.EndEdit(Other, posHandler);
    // A value edit without an open edit, and an edit of a missing item.
    xact.EditStatusData(std::int32_t{98});
    xact.BeginEdit(Other, posProcessSubItem, HierarchyItemID{1, 8});
    xact.EditStatusData(std::int32_t{97});
    xact.EndEdit(Other, posProcessSubItem);
    // An add under a group (which owns nothing), and an absurdly deep one.
    xact.BeginAdd(ItemGroup, posProcess, CStatusAdd(1, 0, {1, 60}));
    xact.EndAdd(ItemGroup, posProcess);
    xact.BeginAdd(Other, posHandlerSubItem, CStatusAdd(1, 0, {1, 60, 61}));
    xact.BeginAdd(Other, posHandlerSubItem, CStatusAdd(1, 0, HierarchyItemID(100, 1)));
    // A remove from a group that the item is not in.
    xact.RemoveFromGroup(HierarchyItemID{1, 7}, HierarchyItemID{1, 7});
    // And one good edit at the end.
    xact.BeginEdit(Other, posProcessSubItem, HierarchyItemID{1, 7});
    xact.EditStatusData(std::int32_t{5});
    xact.EndEdit(Other, posProcessSubItem);
    EXPECT_NO_THROW(replica.Apply(xact));

    std::int32_t value = 0;
    item->GetData(value);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(counter.edits, 1);
    EXPECT_EQ(counter.ends, 1);
    EXPECT_EQ(replica.manager.GetStatusRoot()->GetSubItemCount(), 2u);
    EXPECT_EQ(replica.manager.GetStatusRoot()->GetSubItem(std::uint64_t{60})->GetSubItemCount(), 0u);
}

struct Owner : IStatusTrackerIf {
    void SendStatusAndControlXact(const nvldata::CRecipients& r, const CStatusXact& x,
                                  ESendMsg kind) override {
        ++renames;
    }
    void OnStatusRemove(CStatusDataItem&) override { ++removes; }
    void OnStatusRemoveFromGroup(CStatusDataItem&, CStatusDataItem&) override {}
    void OnStatusXactEnded(const CStatusDataItem&) override { ++ended; }
    void OnStatusAddSubItem(CStatusDataItem&, CStatusDataItem&) override {}
    int renames = 0, removes = 0, ended = 0;
};

TEST(StatusTracker, QueuesEachSubscribedItemOnceInOrderOfFirstChange) {
    Replica provider;
    Owner owner;
    CStatusTracker tracker(&owner, &provider.manager);
    CStatusDataItem* a = provider.manager.AddSubItem(150, 1, 0, Other, posProcessSubItem);
    CStatusDataItem* b = provider.manager.AddSubItem(151, 1, 0, Other, posProcessSubItem);
    CStatusDataItem* quiet = provider.manager.AddSubItem(152, 1, 0, Other, posProcessSubItem);
    auto* child =
        new CStatusDataItem(5, 1, 0, Other, posHandlerSubItem, b, provider.manager.GetNotifier());
    b->AddSubItem(child, std::uint64_t{5});
    a->AddRecipient(3);
    b->AddRecipient(3);
    child->AddRecipient(3);

    for (std::int32_t v : {1, 2, 3}) b->SetData(v);
    a->SetData(std::int32_t{1});
    child->SetData(std::int32_t{4});
    b->SetData(std::int32_t{4});
    quiet->SetData(std::int32_t{1});
    EXPECT_EQ(tracker.GetQueuedCount(), 3u);
    EXPECT_EQ(tracker.GetFirstUpdate(), b);
    EXPECT_EQ(owner.ended, 6);

    // Removing b takes b and its child out of the queue.
    provider.manager.GetStatusRoot()->RemoveSubItemAndNotify(b);
    EXPECT_EQ(owner.removes, 1);
    EXPECT_EQ(tracker.GetFirstUpdate(), a);
    tracker.PopFront();
    EXPECT_EQ(tracker.GetFirstUpdate(), nullptr);
    EXPECT_EQ(tracker.GetQueuedCount(), 0u);
    tracker.PopFront();
    a->SetData(std::int32_t{2});
    EXPECT_EQ(tracker.GetFirstUpdate(), a);

    HierarchyItemIDList out;
    CStatusSubscriptionHelpers::BuildSubList(HierarchyItemID{1, 2}, HierarchyItemID{5, 7}, out);
    CStatusSubscriptionHelpers::BuildSubList(1, HierarchyItemID{3, 4}, out);
    EXPECT_EQ(out, (HierarchyItemIDList{{1, 2, 5}, {1, 2, 7}, {1, 3}, {1, 4}}));
}

TEST(StatusModelBuilder, ItemsNamingItemsAndGroups) {
    Replica provider;
    Counter counter;
    provider.manager.GetNotifier()->Register(counter);
    CStatusModelBuilder builder(provider.manager);
    CStatusDataItem* root = provider.manager.GetStatusRoot();
    StatusDef defs[] = {{~std::uint64_t{0}, 10, 0, Other, posProcessSubItem, root, "Named"},
                        {~std::uint64_t{0}, 11, 5, Other, posProcessSubItem, root}};
    builder.AddStatusDataItems(defs, 2, true, true);
    CStatusDataItem* named = root->GetSubItem(std::uint64_t{145});
    ASSERT_NE(named, nullptr);
    std::string name;
    named->GetNamingItem()->GetData(name);
    EXPECT_EQ(name, "Named");
    EXPECT_EQ(root->GetSubItem(std::uint64_t{146})->GetNamingItem(), nullptr);
    EXPECT_NE(root->GetSubItem(std::uint64_t{id_ControlCollection}, true), nullptr);
    EXPECT_EQ(counter.adds, 3);

    StatusDef members[] = {{~std::uint64_t{0}, 12, 0, Other, posProcessSubItem, root}};
    CStatusDataItem* group =
        builder.AddStatusGroup(StatusGroupDef(~std::uint64_t{0}, 13, 0, posProcess, root), false,
                               members, 1, true, true, false);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(counter.adds, 4);  // the member, not the group
    EXPECT_EQ(group->GetSubItemCount(), 1u);

    EXPECT_TRUE(CStatusModelHelpers::IsAncestor({1, 2, 3}, {1, 2}));
    EXPECT_FALSE(CStatusModelHelpers::IsAncestor({1, 2}, {1, 2}));
    EXPECT_TRUE(CStatusModelHelpers::IsDescendant(HierarchyItemID{1, 2}, HierarchyItemID{1, 2, 5}));
    std::string text;
    CStatusModelHelpers::VectorToString({1, 4, 17}, text);
    EXPECT_EQ(text, "1.4.17");
    HierarchyItemID back;
    CStatusModelHelpers::StringToVector(text, back);
    EXPECT_EQ(back, (HierarchyItemID{1, 4, 17}));
}

// A provider tree that changes itself, its tracker drained into transactions that are streamed
// and applied to a replica: the replica equals the subscribed part of the provider throughout.
TEST(StatusSync, SeededRunKeepsTheReplicaEqual) {
    nvlstatus::testing::CStatusSource source(12345, 40, 8);
    Replica replica;
    source.SubscribeAll(7);
    auto deliver = [&](const CStatusXact& xact) {
        XactReader reader;
        ReadFrom(StreamOf(xact), reader);
        replica.Apply(reader.xact);
    };
    source.SetSender([&](const nvldata::CRecipients&, const CStatusXact& xact) { deliver(xact); });
    deliver(source.BuildImage(7));
    for (std::uint64_t round = 0; round < 3000; ++round) {
        source.Change(round);
        if (round % 7 == 0) source.Drain();
    }
    source.Drain();
    EXPECT_EQ(nvlstatus::testing::DumpStatusTree(*replica.manager.GetStatusRoot()),
              nvlstatus::testing::DumpStatusTree(*source.Manager().GetStatusRoot()));
    EXPECT_GT(source.GetEditsSent(), 1000u);
}

}  // namespace
