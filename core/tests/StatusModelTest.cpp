// The status tree: addressing in every form, ID allocation, typed values with their
// notifications and stream form, and the status manager's filing, groups and enumeration.

#include "WireTestSupport.h"

#include <PlexaroCore/StatusManager.h>

#include <Brantel/BTLLogging.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

using namespace nvlstatus;
using nvldata::testing::Hex;
using nvldata::testing::Written;

// Counts the notifications of a tree.
struct Recorder : IStatusChange {
    void OnStatusAdd(CStatusDataItem&) override { ++adds; }
    void OnStatusEdit(CStatusDataItem&) override { ++edits; }
    void OnStatusRemove(CStatusDataItem&) override { ++removes; }
    void OnStatusRemoveFromGroup(CStatusDataItem&, CStatusDataItem&) override { ++groupRemoves; }
    void OnStatusRename(CStatusDataItem&) override {}
    void OnStatusAddSubItem(CStatusDataItem&, CStatusDataItem&) override { ++groupAdds; }
    void OnXactBeginning(const CStatusDataItem&) override {}
    void OnXactEnded(const CStatusDataItem&) override {}
    int adds = 0, edits = 0, removes = 0, groupRemoves = 0, groupAdds = 0;
};

CStatusDataItem* Child(CStatusDataItem& parent, std::uint64_t index,
                       CStatusChangeNotifier* notifier = nullptr) {
    auto* item = new CStatusDataItem(index, 1, 0, Other, posProcessSubItem, &parent, notifier);
    EXPECT_TRUE(parent.AddSubItem(item, index));
    return item;
}

struct Tree {
    CStatusDataItem root{1, 0, 0, Process, posProcess, nullptr, nullptr};
    CStatusDataItem* five = Child(root, 5);
    CStatusDataItem* seven = Child(*five, 7);
    CStatusDataItem* nine = Child(*seven, 9);
};

TEST(StatusHierarchy, AddressesConvertBothWays) {
    Tree tree;
    struct Case {
        CStatusDataItem* item;
        HierarchyItemID id;
        std::uint32_t dword;
        const char* text;
        const char* label;
    };
    const Case cases[] = {
        {tree.five, {1, 5}, 0xFFFF0105u, "1.5", "5.1"},
        {tree.seven, {1, 5, 7}, 0xFF010507u, "1.5.7", "7.5.1"},
        {tree.nine, {1, 5, 7, 9}, 0x01050709u, "1.5.7.9", "9.7.5.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        HierarchyItemID id;
        c.item->BuildMachineReadableID(id);
        EXPECT_EQ(id, c.id);
        std::uint32_t dword = 0;
        c.item->BuildMachineReadableID(dword);
        EXPECT_EQ(dword, c.dword);
        std::string label;
        c.item->BuildMachineReadableString(label);
        EXPECT_EQ(label, c.label);
        EXPECT_EQ(tree.root.GetSubItem(c.id), c.item);
        EXPECT_EQ(tree.root.GetSubItem(c.dword), c.item);
        EXPECT_EQ(tree.root.GetSubItem(std::string(c.text)), c.item);
        EXPECT_TRUE(tree.root.ItemInHierarchy(c.id));
        EXPECT_TRUE(tree.root.ItemInHierarchy(std::string(c.text)));
    }
    // A top item's identifier: its index in byte 0 and 0xFF above; an index of all ones
    // labels as -1.
    std::uint32_t top = 0;
    tree.root.BuildMachineReadableID(top);
    EXPECT_EQ(top, 0xFFFFFF01u);
    CStatusDataItem orphan;
    std::string label;
    orphan.BuildMachineReadableString(label);
    EXPECT_EQ(label, "-1");
}

TEST(StatusHierarchy, AddressTextsAndIdentifiersAreChecked) {
    Tree tree;
    EXPECT_EQ(CStatusDataItem::CItemLookup("3..4."), (HierarchyItemID{3, 4}));
    EXPECT_EQ(tree.root.GetSubItem(std::string("9..5.7.")), tree.seven);
    EXPECT_THROW(tree.root.GetSubItem(std::string("3.a")), CHierarchyItemAddressInvalidException);
    EXPECT_THROW(tree.root.GetSubItem(std::string("")), CHierarchyItemAddressInvalidException);
    EXPECT_THROW(CStatusDataItem::CItemLookup("1.4294967296"), std::out_of_range);
    EXPECT_TRUE(tree.root.ItemInHierarchy(std::string("5")));
    EXPECT_FALSE(tree.root.ItemInHierarchy(std::string("7")));
    // A 0xFF byte below a used byte is no address at all (before, 0xFF01FF05 walked to 5).
    for (std::uint32_t bad : {0xFF01FF05u, 0x01FF0507u, 0xFFFFFF01u, 0xFFFF0205u}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(tree.root.GetSubItem(bad, true), nullptr);
    }
    CStatusDataItem extra(8, 0, 0, Other, posProcessSubItem, nullptr, nullptr);
    EXPECT_FALSE(tree.root.AddSubItem(&extra, 0x01FF0508u));
    EXPECT_EQ(tree.root.RemoveItemFromHierarchy(0xFF01FF07u), nullptr);
}

TEST(StatusHierarchy, FilingRemovingAndTheRecycleBin) {
    Tree tree;
    auto* duplicate = new CStatusDataItem(5, 0, 0, Other, posProcessSubItem, &tree.root, nullptr);
    EXPECT_FALSE(tree.root.AddSubItem(duplicate, std::uint64_t{5}));
    EXPECT_EQ(tree.root.GetSubItem(std::uint64_t{5}), tree.five);
    delete duplicate;

    CStatusDataItem* removed = tree.five->RemoveSubItem(std::uint64_t{7});
    EXPECT_EQ(removed, tree.seven);
    EXPECT_EQ(tree.five->GetRecycleBinSize(), 1u);
    EXPECT_TRUE(tree.five->AddSubItem(removed, std::uint64_t{7}));
    EXPECT_THROW(tree.five->RemoveSubItem(std::uint64_t{99}), CSubItemNotExistException);
    EXPECT_THROW(tree.root.AddSubItem(tree.five), CHierarchyItemException);

    // By DWORD identifier and by address text into a deeper level.
    auto* byDword = new CStatusDataItem(3, 0, 0, Other, posProcessSubItem, tree.seven, nullptr);
    EXPECT_TRUE(tree.root.AddSubItem(byDword, 0x01050703u));
    EXPECT_EQ(tree.seven->GetSubItem(std::uint64_t{3}), byDword);
    auto* byText = new CStatusDataItem(4, 0, 0, Other, posProcessSubItem, tree.seven, nullptr);
    EXPECT_TRUE(tree.root.AddSubItem(byText, std::string("1.5.7.4")));
    EXPECT_EQ(tree.seven->GetSubItem(std::uint64_t{4}), byText);
    delete tree.root.RemoveItemFromHierarchy(HierarchyItemID{1, 5, 7, 4});
    delete tree.root.RemoveItemFromHierarchy(0x01050703u);
    EXPECT_EQ(tree.seven->GetSubItemCount(), 1u);
}

TEST(StatusHierarchy, AllocateIdSkipsReservedIdsAndRecyclesAfterAThousand) {
    CStatusDataItem root(1, 0, 0, Process, posProcess, nullptr, nullptr);
    EXPECT_EQ(root.AllocateID(), 145u);
    EXPECT_EQ(root.AllocateID(), 146u);
    for (std::uint64_t k = 0; k < 1001; ++k) {
        const std::uint64_t id = root.AllocateID();
        Child(root, id);
        root.RemoveSubItemAndNotify(id);
    }
    EXPECT_EQ(root.AllocateID(), 147u);   // the oldest freed
    EXPECT_EQ(root.AllocateID(), 1148u);  // the bin is down to 1000 again
}

TEST(StatusItem, ValuesNotifyOnChangeAndRefuseOtherTypes) {
    CStatusChangeNotifier notifier;
    Recorder recorder;
    notifier.Register(recorder);
    notifier.Register(recorder);
    CStatusDataItem item(150, 1, 0, Other, posProcessSubItem, nullptr, &notifier);
    item.SetData(std::int32_t{4});
    item.SetData(std::int32_t{4});
    item.SetData(std::int32_t{4}, true, true);
    item.SetData(std::int32_t{5}, false);
    EXPECT_EQ(recorder.edits, 2);
    item.SetData(std::string("text"));
    std::int32_t value = 0;
    item.GetData(value);
    EXPECT_EQ(value, 5);
    std::string text = "untouched";
    item.GetData(text);
    EXPECT_EQ(text, "untouched");
    try {
        CNVLStatusVariant variant;
        variant.Set(std::int32_t{1});
        variant.Set(std::string("x"));
        FAIL();
    } catch (const CSetNVLVariantIncorrectException& e) {
        EXPECT_STREQ(e.what(),
                     "Attempt to set a variant with an incorrect type: Correct type = INT "
                     "Incorrect type = STRING");
    }
    EXPECT_EQ(recorder.edits, 2);

    CStatusDataItem flag(151, 1, 0, Other, posProcessSubItem, nullptr, nullptr);
    flag.SetData(true);
    flag.TweakValue();
    bool b = true;
    flag.GetData(b);
    EXPECT_FALSE(b);
    CStatusDataItem str(152, 1, 0, Other, posProcessSubItem, nullptr, nullptr);
    str.SetData(std::string("s"));
    EXPECT_THROW(str.TweakValue(), CInvalidDataTypeException);
    EXPECT_EQ(str.GetPerfData(1), nullptr);

    item.AddRecipient(3);
    item.AddRecipient(3);
    item.AddRecipient(2);
    EXPECT_EQ(item.GetRecipientsVec(), (std::vector<std::int32_t>{3, 2}));
}

TEST(StatusItem, VariantStreamForms) {
    struct Case {
        std::function<void(CNVLStatusVariant&)> set;
        const char* hex;
    };
    const Case cases[] = {
        {[](CNVLStatusVariant&) {}, "00 00 00 00"},
        {[](CNVLStatusVariant& v) { v.Set(true); }, "01 00 00 00 01"},
        {[](CNVLStatusVariant& v) { v.Set(std::int32_t{-2}); }, "02 00 00 00 FE FF FF FF"},
        {[](CNVLStatusVariant& v) { v.Set(1.5f); }, "03 00 00 00 00 00 00 00 00 00 F8 3F"},
        {[](CNVLStatusVariant& v) { v.Set(std::int64_t{1}); },
         "04 00 00 00 01 00 00 00 00 00 00 00"},
        {[](CNVLStatusVariant& v) { v.Set(std::uint16_t{0x102}); }, "05 00 00 00 02 01"},
        {[](CNVLStatusVariant& v) { v.Set(std::uint32_t{7}); }, "06 00 00 00 07 00 00 00"},
        {[](CNVLStatusVariant& v) { v.Set(std::string("ab")); }, "07 00 00 00 02 00 00 00 61 62"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        CNVLStatusVariant variant;
        c.set(variant);
        const auto bytes = Written([&](btl::IBTLOutStream& out) { variant.Stream(out); });
        EXPECT_EQ(Hex(bytes), c.hex);
        CNVLStatusVariant back;
        nvldata::testing::ReadFrom(bytes, back);
        EXPECT_TRUE(back == variant);
    }
}

struct Manager {
    Manager() {
        manager.SetStatusRoot(
            new CStatusDataItem(1, 0, 0, Process, posProcess, nullptr, manager.GetNotifier()));
        manager.GetNotifier()->Register(recorder);
    }
    CStatusManager manager;
    Recorder recorder;
};

TEST(StatusManager, AddsEditsAndRefusesDuplicates) {
    Manager m;
    CStatusDataItem* item = m.manager.AddSubItem(200, 3, 0, Other, posProcessSubItem);
    EXPECT_EQ(m.recorder.adds, 1);
    EXPECT_THROW(m.manager.AddSubItem(200, 3, 0, Other, posProcessSubItem),
                 CHierarchyItemDuplicateException);
    EXPECT_EQ(m.recorder.adds, 1);
    m.manager.EditItem(std::uint64_t{200}, std::int32_t{9});
    m.manager.EditItem(HierarchyItemID{1, 200}, std::int32_t{10});
    m.manager.EditItem(std::uint64_t{999}, std::int32_t{1});
    EXPECT_EQ(m.recorder.edits, 2);
    std::int32_t value = 0;
    m.manager.GetItemData(std::uint64_t{200}, value);
    EXPECT_EQ(value, 10);
    delete m.manager.RemoveSubItem(item);
    EXPECT_EQ(m.recorder.removes, 1);
    EXPECT_EQ(CStatusManager::ConvertLogFileSizeFromBytesToMB(10485760), "10");
    EXPECT_EQ(CStatusManager::ConvertLogFileSizeFromBytesToMB(524287), "0");
}

TEST(StatusManager, GroupsControlsAndEnumeration) {
    Manager m;
    CStatusDataItem* root = m.manager.GetStatusRoot();
    auto* group =
        new CStatusDataItem(300, 5, 0, ItemGroup, posProcess, root, m.manager.GetNotifier());
    m.manager.RegisterGroup(group);
    m.manager.RegisterGroup(group);
    CStatusDataItem* groups = root->GetSubItem(std::uint64_t{id_GroupCollection});
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(groups->GetSubItemCount(), 1u);
    EXPECT_EQ(root->GetSubItem(std::uint64_t{300}), group);

    auto* plain = new CStatusDataItem(301, 5, 0, Other, posProcess, root, m.manager.GetNotifier());
    root->AddSubItem(plain, std::uint64_t{301});
    m.manager.RegisterControl(plain);
    EXPECT_EQ(root->GetSubItem(std::uint64_t{id_ControlCollection}, true), nullptr);
    plain->SetControlId(7);
    m.manager.RegisterControl(plain);
    EXPECT_EQ(root->GetSubItem(std::uint64_t{id_ControlCollection})->GetSubItemCount(), 1u);

    CStatusDataItem* component = m.manager.CreateComponentStatusGroup(posProcessSubItem);
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->GetSubItemCount(), 5u);
    std::int32_t level = -1;
    m.manager.GetItemData(std::uint64_t{id_LoggingLevel}, level);
    EXPECT_EQ(level, btl::GetLoggingLevel());

    struct Visitor : IStatusEnum {
        void OnEnumStatusItem(CStatusDataItem& item) override { seen.push_back(item.GetIndex()); }
        std::vector<std::uint64_t> seen;
    } visitor;
    CStatusEnumParams params(visitor);
    params.SetType(CStatusEnumParams::type_Groups);
    m.manager.Enumerate(params);
    EXPECT_TRUE(visitor.seen.empty());
    params.SetStatusDataItem(HierarchyItemID{1});
    m.manager.Enumerate(params);
    EXPECT_EQ(visitor.seen, (std::vector<std::uint64_t>{id_ComponentGroup, id_GroupCollection,
                                                        id_ControlCollection, 300}));

    m.manager.DeregisterGroup(group);
    EXPECT_EQ(groups->GetSubItemCount(), 1u);  // the component group
    EXPECT_EQ(root->GetSubItem(std::uint64_t{300}, true), nullptr);
    m.manager.DeregisterControl(plain);
    EXPECT_EQ(root->GetSubItem(std::uint64_t{301}, true), nullptr);

    // The Kernel's variant needs the Kernel's item.
    m.manager.CreateComponentStatusGroupKernel();
    EXPECT_EQ(root->GetSubItem(std::uint64_t{id_KernelComponentGroup}, true), nullptr);
}

}  // namespace
