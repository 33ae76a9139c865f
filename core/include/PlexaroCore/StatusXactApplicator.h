#pragma once

// The two companions of a status transaction:
//
//   nvlstatus::CStatusXactBuilder     appends the operations for one item of a local tree: its
//                                     add, its end add, the adds of its sub-items, an edit of
//                                     its current value, or its remove
//   nvlstatus::CStatusXactApplicator  replays a received transaction onto a local tree:
//                                     creates missing items, sets values, keeps group
//                                     memberships, removes items, and fires the tree's change
//                                     notifications as it goes
//
// The applier never lets a peer's transaction end the process or the replay: an operation it
// cannot carry out (an add under a missing parent, a begin edit of a missing or mismatching
// item, an end edit that matches no open edit) is skipped with an error line; after a refused
// begin edit no item is current, so the value edit and end edit of that item are skipped too.
// OnEndXact always reaches the tree's OnXactEnded. One applier serves one transaction at a time
// and runs on the tree's thread.

#include <PlexaroCore/StatusXact.h>

#include <cstdint>

namespace nvlstatus {

class CStatusXactApplicator : public IStatusXactApply {
public:
    explicit CStatusXactApplicator(CStatusDataItem& root) : m_root(&root) {}
    CStatusXactApplicator(const CStatusXactApplicator&) = default;
    CStatusXactApplicator& operator=(const CStatusXactApplicator&) = default;
    ~CStatusXactApplicator() = default;

    void OnBeginXact() override;
    void OnEndXact() override;
    void OnBeginAdd(EStatusItemType type, EHierarchyPosition position, CStatusAdd& add) override;
    void OnEndAdd(EStatusItemType type, EHierarchyPosition position) override;
    void OnBeginEdit(EStatusItemType type, EHierarchyPosition position,
                     HierarchyItemID& path) override;
    void OnEndEdit(EStatusItemType type, EHierarchyPosition position) override;
    void OnEditStatusData(std::uint32_t value) override { Edit(value); }
    void OnEditStatusData(const std::string& value) override { Edit(value); }
    void OnEditStatusData(std::int64_t value) override { Edit(value); }
    void OnEditStatusData(float value) override { Edit(value); }
    void OnEditStatusData(std::int32_t value) override { Edit(value); }
    void OnEditStatusData(bool value) override { Edit(value); }
    void OnRemove(HierarchyItemID& path) override;
    void OnRemoveFromGroup(HierarchyItemID& item, HierarchyItemID& group) override;

    // The numeric-ID forms (never called by a replay: numeric IDs do not travel).
    virtual void OnBeginEdit(EStatusItemType type, EHierarchyPosition position, std::uint32_t id);
    virtual void OnEditStatusData(std::uint16_t value) { Edit(value); }
    virtual void OnRemove(std::uint32_t id);

    CStatusDataItem* GetCurrentItem() const { return m_current; }

private:
    template <class V>
    void Edit(const V& value) {
        if (m_current != nullptr) m_current->SetData(value, true, false);
    }
    void BeginEditOf(CStatusDataItem* item, EStatusItemType type, EHierarchyPosition position);
    CStatusDataItem* OpenGroup() const;
    static void JoinGroup(CStatusDataItem& item, CStatusDataItem& group);
    void AddExisting(CStatusDataItem& item, EStatusItemType type, const CStatusAdd& add);
    void AddNew(EStatusItemType type, EHierarchyPosition position, const CStatusAdd& add);
    static void DetachFromGroups(CStatusDataItem& item);

    CStatusDataItem* m_root;
    CStatusDataItem* m_current = nullptr;
    CStatusDataItem* m_currentGroup = nullptr;
    bool m_inGroup = false;
    CStatusDataItem* m_currentMultiGroup = nullptr;
    bool m_inMultiGroup = false;
};

class CStatusXactBuilder {
public:
    enum EXactType : std::uint32_t {
        xact_Add = 0,
        xact_EndAdd = 1,
        xact_AddSubItems = 2,
        xact_Edit = 3,
        xact_Remove = 4,
    };

    CStatusXactBuilder(CStatusDataItem& item, CStatusXact& xact, EXactType type)
        : m_item(item), m_xact(xact), m_type(type) {}
    virtual ~CStatusXactBuilder() = default;

    // The operations of the build kind, by path or by numeric ID. An item whose value has no
    // type gets only its begin edit, after the error line "Failed to edit status data item".
    void BuildXact(const HierarchyItemID& path);
    void BuildXact(std::uint32_t id);

    void BuildAdd(const HierarchyItemID& path);
    void BuildAdd(std::uint32_t id);
    void BuildEndAdd();
    // The begin adds of the direct sub-items in index order, by path (true) or numeric ID.
    void BuildAddSubItems(bool byPath);
    // Begin edit, the value edit of the item's data type, end edit; throws
    // CStatusEditFailureException after the begin edit when the value has no type.
    void BuildEdit(const HierarchyItemID& path);
    void BuildEdit(std::uint32_t id);
    void BuildBeginEdit(const HierarchyItemID& path);
    void BuildBeginEdit(std::uint32_t id);
    void BuildEndEdit();
    void BuildRemove(const HierarchyItemID& path) { m_xact.Remove(path); }
    void BuildRemove(std::uint32_t id) { m_xact.Remove(id); }
    void BuildRemoveFromGroup(const HierarchyItemID& path, const HierarchyItemID& groupPath) {
        m_xact.RemoveFromGroup(path, groupPath);
    }

private:
    void BuildValue();

    CStatusDataItem& m_item;
    CStatusXact& m_xact;
    EXactType m_type;
};

}  // namespace nvlstatus
