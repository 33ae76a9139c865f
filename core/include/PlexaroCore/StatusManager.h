#pragma once

// nvlstatus::CStatusManager: the front of a process's status model. It owns the status root
// (and so the whole tree) and the tree's one change notifier; it sets and reads values by any
// address form, files groups and controllable items in the collections the tools browse, builds
// the component status group (logging level, protocol logging, log file size) and enumerates
// parts of the tree.
//
// Values set through the manager notify the listeners at once, in the order of the calls.
// Lookups that miss log (HierarchyItem.h) and change nothing. A copy shares the tree and the
// notifier of the manager it was copied from without owning them: destroying the copy frees
// nothing, and the copy must not outlive the owner. One thread (the process's event loop)
// uses it.

#include <PlexaroCore/StatusDataItem.h>

#include <cstdint>
#include <memory>
#include <string>

// The callback of CStatusManager::Enumerate.
class IStatusEnum {
public:
    virtual void OnEnumStatusItem(nvlstatus::CStatusDataItem& item) = 0;

protected:
    ~IStatusEnum() = default;
};

class CStatusEnumParams {
public:
    // What Enumerate visits among the start item's sub-items.
    enum EType : std::uint32_t {
        type_All = 0,
        type_Groups = 1,      // item types ItemGroup and ItemMultiGroup
        type_DataItems = 2,   // item types Control Only and Other
        type_AllIfGroup = 3,  // every sub-item, only when the start item is a group
        type_OtherItems = 4,  // item types other than the four above and Naming
    };

    explicit CStatusEnumParams(IStatusEnum& callback) : m_callback(&callback) {}
    CStatusEnumParams(const CStatusEnumParams&) = default;
    CStatusEnumParams& operator=(const CStatusEnumParams&) = default;

    IStatusEnum& GetIStatusEnum() const { return *m_callback; }
    void SetStatusDataItem(const HierarchyItemID& id) { m_start = id; }
    const HierarchyItemID& GetStatusDataItem() const { return m_start; }
    void SetType(EType type) { m_type = type; }
    EType GetType() const { return m_type; }

private:
    IStatusEnum* m_callback;
    HierarchyItemID m_start;
    EType m_type = type_All;
};

namespace nvlstatus {

class CStatusManager {
public:
    CStatusManager();
    // Views the other's tree, notifier and component group; owns none of them.
    CStatusManager(const CStatusManager& other);
    // Frees what this manager owned (unless the other views it), then views the other's tree,
    // notifier and component group without owning them.
    CStatusManager& operator=(const CStatusManager& other);
    // Deletes the root (so the tree), then the notifier, when this manager owns them.
    virtual ~CStatusManager();

    virtual void OnTimer() {}
    virtual void OnStatusSubscriptionOK(HierarchyItemID& id) {}

    // Takes ownership of the root (an earlier root this manager owned is deleted).
    void SetStatusRoot(CStatusDataItem* root);
    CStatusDataItem* GetStatusRoot() const { return m_root; }
    CStatusChangeNotifier* GetNotifier() const { return m_notifier; }
    std::uint64_t AllocateID() { return m_root->AllocateID(); }
    CStatusDataItem::const_iterator GetSubItemBegin() const { return m_root->GetSubItemBegin(); }
    CStatusDataItem::const_iterator GetSubItemEnd() const { return m_root->GetSubItemEnd(); }

    CStatusDataItem* GetStatusDataItem(std::uint64_t id) const;
    CStatusDataItem* GetStatusDataItem(const HierarchyItemID& id) const;
    CStatusDataItem* GetStatusDataItem(std::uint32_t identifier) const;
    CStatusDataItem* GetStatusDataItem(const std::string& address) const;

    // Files the item under the root by its own index and notifies OnStatusAdd. An index that
    // is filed already throws CHierarchyItemDuplicateException and notifies nobody (the item
    // stays the caller's).
    void AddSubItem(CStatusDataItem* item);
    // Creates the item under the root, files it, notifies and returns it; a duplicate ID throws
    // CHierarchyItemDuplicateException (nothing created, nobody notified).
    CStatusDataItem* AddSubItem(std::uint64_t id, std::uint16_t metadataId, std::uint16_t controlId,
                                EStatusItemType type, EHierarchyPosition position);
    // Take the item out, notify OnStatusRemove and return it: the caller deletes it.
    CStatusDataItem* RemoveSubItem(CStatusDataItem* item);
    CStatusDataItem* RemoveSubItem(std::uint64_t id);
    CStatusDataItem* RemoveSubItem(const HierarchyItemID& id);
    CStatusDataItem* RemoveSubItem(std::uint32_t identifier);

    // Values by address (known ID or 64-bit ID, machine-readable ID, DWORD identifier): SetData
    // with notify and no force; a missing item only logs. V is bool, std::int32_t, float,
    // std::int64_t, std::uint16_t, std::string or std::uint32_t.
    template <class V>
    void EditItem(std::uint64_t id, const V& value) {
        Edit(GetStatusDataItem(id), value);
    }
    template <class V>
    void EditItem(const HierarchyItemID& id, const V& value) {
        Edit(GetStatusDataItem(id), value);
    }
    template <class V>
    void EditItem(std::uint32_t identifier, const V& value) {
        Edit(GetStatusDataItem(identifier), value);
    }
    // A missing item leaves the reference untouched.
    template <class V>
    void GetItemData(std::uint64_t id, V& value) const {
        if (const CStatusDataItem* item = GetStatusDataItem(id)) item->GetData(value);
    }
    template <class V>
    void GetItemData(const HierarchyItemID& id, V& value) const {
        if (const CStatusDataItem* item = GetStatusDataItem(id)) item->GetData(value);
    }
    template <class V>
    void GetItemData(std::uint32_t identifier, V& value) const {
        if (const CStatusDataItem* item = GetStatusDataItem(identifier)) item->GetData(value);
    }
    // The parent's direct sub-item; a null parent does nothing.
    template <class V>
    void EditSubItem(CStatusDataItem* parent, std::uint64_t id, const V& value) {
        if (parent != nullptr) Edit(parent->GetSubItem(id), value);
    }

    // Groups and controls: filed in the collections (131 groups, 132 controls; the Kernel's
    // 10000008 and 10000009) of their parent, without notification. Removals delete the item
    // through the parent with notification.
    void RegisterGroup(CStatusDataItem* group);
    void DeregisterGroup(CStatusDataItem* group);
    void RegisterGroupKernel(CStatusDataItem* group);
    void DeregisterGroupKernel(CStatusDataItem* group);
    void RegisterControl(CStatusDataItem* item);
    void RegisterControlKernel(CStatusDataItem* item);
    void DeregisterControl(CStatusDataItem* item);
    void DeregisterControlKernel(CStatusDataItem* item);
    // A data item of the group, filed in the parent (the group's parent when null) under the
    // ID (all ones: allocated) and in the group under the metadata ID. Null, after an error
    // line, when the parent's position has no sub-item level.
    CStatusDataItem* RegisterGroupSubItem(std::uint64_t id, std::uint16_t metadataId,
                                          std::uint16_t controlId, CStatusDataItem* group,
                                          CStatusDataItem* parent);

    // The component status group (57) and its items under the parent (the root when null).
    CStatusDataItem* CreateComponentStatusGroup(EHierarchyPosition position,
                                                CStatusDataItem* parent = nullptr);
    // The Kernel's variant, under the root's item 2.
    void CreateComponentStatusGroupKernel();
    CStatusDataItem* GetComponentGroup() const { return m_componentGroup; }

    void Enumerate(const CStatusEnumParams& params);

    // Whole megabytes, printed with "%.0f".
    static std::string ConvertLogFileSizeFromBytesToMB(std::uint64_t bytes);

private:
    template <class V>
    static void Edit(CStatusDataItem* item, const V& value) {
        if (item != nullptr) item->SetData(value, true, false);
    }
    CStatusDataItem* GetCollection(CStatusDataItem* parent, std::uint64_t id,
                                   EHierarchyPosition position);
    void RegisterIn(CStatusDataItem* item, std::uint64_t collectionId, bool checkPresence);
    void DeregisterFrom(CStatusDataItem* item, std::uint64_t collectionId);
    CStatusDataItem* BuildComponentGroup(CStatusDataItem* parent, EHierarchyPosition position,
                                         bool kernel);

    // What this manager owns (null in a copy) and what it works on (the owned objects, or
    // those of the manager it was copied from).
    std::unique_ptr<CStatusDataItem> m_ownedRoot;
    std::unique_ptr<CStatusChangeNotifier> m_ownedNotifier;
    CStatusDataItem* m_root = nullptr;
    CStatusChangeNotifier* m_notifier = nullptr;
    CStatusDataItem* m_componentGroup = nullptr;
};

}  // namespace nvlstatus
