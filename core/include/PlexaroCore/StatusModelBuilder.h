#pragma once

// nvlstatus::CStatusModelBuilder creates a process's status items from static definition tables
// (StatusDef, StatusGroupDef) in a status manager's tree: single items (with an optional naming
// sub-item, ID 133), groups and sub-groups of new items, and multi-groups over existing items.
// Every item gets the manager's change notifier; the tree owns the items filed by ID, groups
// only refer to their members. nvlstatus::CStatusModelHelpers adds static helpers over items and
// paths. Used on the thread that owns the tree.

#include <PlexaroCore/StatusManager.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

namespace nvlstatus {

struct StatusDef {
    StatusDef() = default;
    StatusDef(std::uint64_t id, std::uint16_t metadataId, std::uint16_t controlId,
              EStatusItemType type, EHierarchyPosition position, CStatusDataItem* parent,
              std::string name = {})
        : id(id),
          metadataId(metadataId),
          controlId(controlId),
          type(type),
          position(position),
          parent(parent),
          name(std::move(name)) {}

    StatusDef& SetIds(std::uint64_t newId, std::uint16_t newMetadataId) {
        id = newId;
        metadataId = newMetadataId;
        return *this;
    }

    // All ones: the builder allocates an ID from the parent.
    std::uint64_t id = 0;
    std::uint16_t metadataId = 0;
    std::uint16_t controlId = 0;
    EStatusItemType type = Other;
    EHierarchyPosition position = posUnknown;
    CStatusDataItem* parent = nullptr;
    // Empty: no naming sub-item.
    std::string name;
};

struct StatusGroupDef {
    StatusGroupDef(std::uint64_t id, std::uint16_t metadataId, std::uint16_t controlId,
                   EHierarchyPosition position, CStatusDataItem* parent)
        : id(id),
          metadataId(metadataId),
          controlId(controlId),
          position(position),
          parent(parent) {}

    std::uint64_t id;
    std::uint16_t metadataId;
    std::uint16_t controlId;
    EHierarchyPosition position;
    CStatusDataItem* parent;
};

class CStatusModelBuilder {
public:
    explicit CStatusModelBuilder(CStatusManager& manager) : m_manager(&manager) {}
    CStatusModelBuilder(const CStatusModelBuilder&) = default;
    CStatusModelBuilder& operator=(const CStatusModelBuilder&) = default;
    virtual ~CStatusModelBuilder() = default;

    CStatusDataItem* AddStatusDataItem(StatusDef def, bool notify, bool registerControl);
    void AddStatusDataItems(StatusDef* defs, std::size_t count, bool notify, bool registerControl);
    // A group (ItemMultiGroup when `multi`) of new members; the group reaches its parent
    // without notification. Throws CHierarchyItemException when a member cannot join.
    CStatusDataItem* AddStatusGroup(StatusGroupDef group, bool multi, StatusDef* members,
                                    std::size_t count, bool registerGroup, bool notify,
                                    bool registerControl);
    // New members of an existing group, filed under memberParent.
    void AddStatusGroup(CStatusDataItem* memberParent, CStatusDataItem* group, StatusDef* members,
                        std::size_t count, bool registerGroup, bool notify, bool registerControl);
    CStatusDataItem* AddStatusSubGroup(StatusGroupDef group, StatusDef* members, std::size_t count,
                                       bool notify, bool registerControl);
    CStatusDataItem* AddMultiGroup(StatusGroupDef group, const std::list<CStatusDataItem*>& members,
                                   bool registerGroup, bool notify, bool registerControl);

private:
    CStatusDataItem* CreateItem(const StatusDef& def, bool notify);
    CStatusDataItem* CreateGroup(const StatusGroupDef& def, EStatusItemType type);
    static bool FileUnderParent(CStatusDataItem* item, CStatusDataItem* parent, bool notify);

    CStatusManager* m_manager;
};

class CStatusModelHelpers {
public:
    static bool IsItemIDOk(std::uint64_t id) { return id != ~std::uint64_t{0}; }
    static CStatusDataItem* GetNamingItem(CStatusDataItem* item);
    // a is a proper ancestor of b.
    static bool IsDescendant(const CStatusDataItem* a, const CStatusDataItem* b);
    // b is shorter than a and equals a's first elements.
    static bool IsAncestor(const HierarchyItemID& a, const HierarchyItemID& b);
    // a is shorter than b and equals b's first elements.
    static bool IsDescendant(const HierarchyItemID& a, const HierarchyItemID& b);
    static bool GroupContains(const CStatusDataItem* group, const CStatusDataItem* item);
    // Elements joined by '.', each as the signed decimal of its low 32 bits.
    static bool VectorToString(const HierarchyItemID& path, std::string& out);
    static bool StringToVector(const std::string& text, HierarchyItemID& out);
};

}  // namespace nvlstatus
