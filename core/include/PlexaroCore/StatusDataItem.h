#pragma once

// The status model's item and value:
//
//   nvlstatus::CNVLStatusVariant    a typed status value that streams itself
//   nvlstatus::CStatusDataItem      one node of a process's status tree (HierarchyItem.h) with
//                                   its value, metadata and control IDs, item type, hierarchy
//                                   position, subscribers and a link to a data-model object
//   nvlstatus::IStatusChange        the listener of a status tree's changes
//   nvlstatus::CStatusChangeNotifier  the listeners of one tree, called in address order
//
// Every item of a tree shares one notifier (owned by the status manager). Items are used on the
// thread that owns the tree; listeners run synchronously in the call that made the change and
// must not register or deregister while they are called.

#include <PlexaroCore/HierarchyItem.h>
#include <PlexaroCore/LocalData.h>

#include <Brantel/BTLException.h>
#include <Brantel/BTLPersist.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace nvldata {
class CDataItem;
}

namespace nvlstatus {

enum EStatusItemType : std::uint32_t {
    SysMgr = 0,
    Process = 1,
    Kernel = 2,
    Handler = 3,
    RecordSet = 4,
    Record = 5,
    ItemGroup = 6,
    ItemMultiGroup = 7,
    Naming = 8,
    ControlOnly = 9,
    Other = 10,
};

enum EHierarchyPosition : std::uint32_t {
    posSysMgr = 0,
    posSysMgrSubItem = 1,
    posProcess = 2,
    posProcessSubItem = 3,
    posHandler = 4,
    posHandlerSubItem = 5,
    posRecordSet = 6,
    posRecordSetSubItem = 7,
    posRecord = 8,
    posRecordSubItem = 9,
    posClassicPageRow = 10,
    posNaming = 11,
    posPrivate = 12,
    posUnknown = 13,
};

// IDs up to 144 are reserved for the predefined items; AllocateID never hands them out.
enum EKnownStatusIDs : std::uint64_t {
    id_KernelItem = 2,
    id_ComponentGroup = 57,
    id_Component58 = 58,
    id_Component59 = 59,
    id_LoggingLevel = 129,
    id_ProtocolLogging = 130,
    id_GroupCollection = 131,
    id_ControlCollection = 132,
    id_NamingItem = 133,
    id_MaxLogFileSize = 134,
    id_MaxSpecialStatusValue = 144,
    id_KernelComponentGroup = 9999999,
    id_Kernel58 = 10000000,
    id_Kernel59 = 10000001,
    id_KernelGroupCollection = 10000008,
    id_KernelControlCollection = 10000009,
    id_KernelLoggingLevel = 10000011,
    id_KernelProtocolLogging = 10000012,
};

// The item-type and position names that status texts print ("Other", "Process", ...); other
// values print as their decimal number.
std::string GetStatusItemTypeName(std::uint32_t type);
std::string GetHierarchyPositionName(std::uint32_t position);

class CStatusModelException : public btl::BTLException {
public:
    const char* what() const noexcept override { return "CStatusModelException"; }
};

class CInvalidDataTypeException : public CStatusModelException {
public:
    const char* what() const noexcept override { return "Invalid data type"; }
};

class CStatusUnableToAllocateID : public CStatusModelException {
public:
    const char* what() const noexcept override { return "Unable to allocate status id"; }
};

// "<fixed>: <detail>".
class CStatusDetailException : public CStatusModelException {
public:
    CStatusDetailException(const char* fixed, const std::string& detail)
        : m_text(std::string(fixed) + ": " + detail) {}
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

class CSetNVLVariantIncorrectException : public CStatusDetailException {
public:
    explicit CSetNVLVariantIncorrectException(const std::string& detail)
        : CStatusDetailException("Attempt to set a variant with an incorrect type", detail) {}
};

class CGetNVLVariantIncorrectException : public CStatusDetailException {
public:
    explicit CGetNVLVariantIncorrectException(const std::string& detail)
        : CStatusDetailException("Attempt to get a variant with an incorrect type", detail) {}
};

class CNVLStatusVariant : public btl::IBTLPersist {
public:
    enum EDataType : std::uint32_t {
        type_None = 0,
        type_Bool = 1,
        type_Int = 2,
        type_Float = 3,
        type_Time = 4,
        type_UShort = 5,
        type_ULong = 6,
        type_String = 7,
    };

    // "NONE", "BOOL", "INT", "FLOAT", "TIME", "USHORT", "DWORD", "STRING"; else "ERROR".
    static const char* GetTypeName(std::uint32_t type);

    CNVLStatusVariant() = default;
    CNVLStatusVariant(const CNVLStatusVariant&) = default;
    CNVLStatusVariant& operator=(const CNVLStatusVariant&) = default;
    ~CNVLStatusVariant() = default;

    EDataType GetDataType() const { return m_type; }

    // A variant of type none takes the type and value; one of the same type takes a different
    // value; another type throws CSetNVLVariantIncorrectException. True when the value changed.
    bool Set(bool value);
    bool Set(std::int32_t value);
    bool Set(float value);
    bool Set(std::int64_t value);
    bool Set(std::uint16_t value);
    bool Set(std::uint32_t value);
    bool Set(const std::string& value);
    // Throw CGetNVLVariantIncorrectException unless the variant holds that type.
    void Get(bool& value) const;
    void Get(std::int32_t& value) const;
    void Get(float& value) const;
    void Get(std::int64_t& value) const;
    void Get(std::uint16_t& value) const;
    void Get(std::uint32_t& value) const;
    void Get(std::string& value) const;

    // Type (4 bytes), then the value: bool 1, int 4, float as a double 8, time 8, unsigned short
    // 2, unsigned long 4, string length (4) and bytes. Type none or unknown: the type only, after
    // an error line.
    void Stream(btl::IBTLOutStream& out) const override;
    void Stream(btl::IBTLInStream& in) override;

    bool operator==(const CNVLStatusVariant& other) const;

private:
    template <class V>
    bool SetValue(EDataType type, V& slot, const V& value);
    void CheckGet(EDataType type) const;

    EDataType m_type = type_None;
    union {
        bool b;
        std::int32_t i;
        float f;
        std::int64_t t;
        std::uint16_t us;
        std::uint32_t ul;
    } m_value{};
    std::string m_text;
};

class CStatusDataItem;

// The listener of a status tree. Called on the tree's thread, in the call that made the change.
class IStatusChange {
public:
    virtual void OnStatusAdd(CStatusDataItem& item) = 0;
    virtual void OnStatusEdit(CStatusDataItem& item) = 0;
    virtual void OnStatusRemove(CStatusDataItem& item) = 0;
    virtual void OnStatusRemoveFromGroup(CStatusDataItem& item, CStatusDataItem& group) = 0;
    virtual void OnStatusRename(CStatusDataItem& item) = 0;
    virtual void OnStatusAddSubItem(CStatusDataItem& group, CStatusDataItem& item) = 0;
    virtual void OnXactBeginning(const CStatusDataItem& root) = 0;
    virtual void OnXactEnded(const CStatusDataItem& root) = 0;

protected:
    ~IStatusChange() = default;
};

class CStatusChangeNotifier : public IStatusChange {
public:
    CStatusChangeNotifier() = default;
    CStatusChangeNotifier(const CStatusChangeNotifier&) = default;
    CStatusChangeNotifier& operator=(const CStatusChangeNotifier&) = default;
    virtual ~CStatusChangeNotifier() = default;

    // A listener registered twice is held once; Deregister of an absent one does nothing.
    void Register(IStatusChange& listener) { m_listeners.insert(&listener); }
    void Deregister(IStatusChange& listener) { m_listeners.erase(&listener); }
    std::size_t GetListenerCount() const { return m_listeners.size(); }

    void OnStatusAdd(CStatusDataItem& item) override;
    void OnStatusEdit(CStatusDataItem& item) override;
    void OnStatusRemove(CStatusDataItem& item) override;
    void OnStatusRemoveFromGroup(CStatusDataItem& item, CStatusDataItem& group) override;
    void OnStatusRename(CStatusDataItem& item) override;
    void OnStatusAddSubItem(CStatusDataItem& group, CStatusDataItem& item) override;
    void OnXactBeginning(const CStatusDataItem& root) override;
    void OnXactEnded(const CStatusDataItem& root) override;

private:
    std::set<IStatusChange*> m_listeners;
};

// The performance data that a handler, record set or record keeps in a local data slot.
using PerfData = nvlcmn::ILocalData;

class CStatusDataItem : public THierarchyItem<CStatusDataItem> {
public:
    using Recipients = std::vector<std::int32_t>;

    // No parent, own index all ones, owning, type Other, position Unknown.
    CStatusDataItem();
    // Groups (types ItemGroup and ItemMultiGroup) do not own what they file. `notifier` is not
    // owned and may be null.
    CStatusDataItem(std::uint64_t index, std::uint16_t metadataId, std::uint16_t controlId,
                    EStatusItemType type, EHierarchyPosition position, CStatusDataItem* parent,
                    CStatusChangeNotifier* notifier);
    ~CStatusDataItem() override = default;

    // --- value: SetData notifies OnStatusEdit when (changed or force) and notify; a value of
    // another type is refused with an error line. GetData leaves the reference untouched on a
    // type mismatch (after an error line). ---
    void SetData(bool value, bool notify = true, bool force = false);
    void SetData(std::int32_t value, bool notify = true, bool force = false);
    void SetData(float value, bool notify = true, bool force = false);
    void SetData(std::int64_t value, bool notify = true, bool force = false);
    void SetData(const std::string& value, bool notify = true, bool force = false);
    void SetData(const char* value, bool notify = true, bool force = false) {
        SetData(std::string(value), notify, force);
    }
    void SetData(std::uint16_t value, bool notify = true, bool force = false);
    void SetData(std::uint32_t value, bool notify = true, bool force = false);
    void GetData(bool& value) const;
    void GetData(std::int32_t& value) const;
    void GetData(float& value) const;
    void GetData(std::int64_t& value) const;
    void GetData(std::string& value) const;
    void GetData(std::uint16_t& value) const;
    void GetData(std::uint32_t& value) const;
    const CNVLStatusVariant& GetVariant() const { return m_value; }
    CNVLStatusVariant::EDataType GetDataType() const { return m_value.GetDataType(); }
    // Throw CInvalidDataTypeException for types they do not handle; notify nothing.
    void TweakValue();
    void DecrementValue();

    // --- identity ---
    std::uint16_t GetMetadataID() const { return m_metadataId; }
    std::uint16_t GetControlID() const { return m_controlId; }
    void SetControlId(std::uint16_t controlId) { m_controlId = controlId; }
    EStatusItemType GetStatusItemType() const { return m_type; }
    EHierarchyPosition GetHierarchyPosition() const { return m_position; }
    CStatusChangeNotifier* GetStatusChangeNotifier() const { return m_notifier; }
    bool IsGroup() const { return m_type == ItemGroup || m_type == ItemMultiGroup; }
    bool IsSpecialStatusValue() const { return GetIndex() <= id_MaxSpecialStatusValue; }
    const CStatusDataItem* GetNamingItem() const { return GetSubItem(std::uint64_t{133}, true); }
    void InitialiseHandlerItem(std::uint64_t index, CStatusChangeNotifier* notifier);
    void InitialiseKernelItem(std::uint64_t index, CStatusChangeNotifier* notifier);
    // For handler, record set and record items: the object in that local data slot of the
    // associated data-model object; null (after an error line) for other items.
    PerfData* GetPerfData(std::uint64_t slot) const;

    // --- association: one slot, read as a data-model object or as the item's group ---
    void SetDataModelEntity(nvldata::CDataItem* entity) { m_association = entity; }
    nvldata::CDataItem* GetDataModelEntity() const {
        return static_cast<nvldata::CDataItem*>(m_association);
    }
    void SetMemberOfGroup(CStatusDataItem* group) { m_association = group; }
    CStatusDataItem* GetMemberOfGroup() const {
        return static_cast<CStatusDataItem*>(m_association);
    }

    // --- subscribers, in the order they were added ---
    void AddRecipient(std::int32_t id);
    void RemoveRecipient(std::int32_t id);
    bool IsSubscribedTo(std::int32_t id) const;
    bool HasSubscriptions() const { return !m_recipients.empty(); }
    std::size_t GetRecipCount() const { return m_recipients.size(); }
    const std::int32_t* GetRecipients() const { return m_recipients.data(); }
    const Recipients& GetRecipientsVec() const { return m_recipients; }
    Recipients::const_iterator GetRecipientBegin() const { return m_recipients.begin(); }
    Recipients::const_iterator GetRecipientEnd() const { return m_recipients.end(); }

    // A fresh ID for a new sub-item: 145 first, then counting up; freed IDs are reused, oldest
    // first, only once more than 1000 have piled up. Throws CStatusUnableToAllocateID when the
    // IDs run out.
    std::uint64_t AllocateID();

    // --- tree changes with notification through this item's notifier ---
    bool AddSubItemAndNotify(CStatusDataItem* item, std::uint64_t index);
    bool AddSubItemAndNotify(CStatusDataItem* item, const HierarchyItemID& id);
    bool AddSubItemAndNotify(CStatusDataItem* item, const std::string& address);
    void AddGroupSubItemAndNotify(CStatusDataItem* item);
    // Takes the item out of this group (throws CSubItemNotExistException); not deleted.
    void RemoveGroupSubItemAndNotify(CStatusDataItem* item);
    // Take the sub-item out (throw CSubItemNotExistException), notify, delete it.
    void RemoveSubItemAndNotify(CStatusDataItem* item);
    void RemoveSubItemAndNotify(std::uint64_t index);
    void RemoveItemFromHierarchyAndNotify(const HierarchyItemID& id);
    void RemoveItemFromHierarchyAndNotify(std::uint32_t identifier);
    void RemoveItemFromGroupAndNotify(const HierarchyItemID& item, const HierarchyItemID& group);

    // The status tracker's mark: 0 when the item is not in a tracker's queue, else the
    // tracker's position for it. Only the tracker reads or writes it.
    std::uint64_t GetTrackerSlot() const { return m_trackerSlot; }
    void SetTrackerSlot(std::uint64_t slot) { m_trackerSlot = slot; }

private:
    template <class V>
    void SetValue(const V& value, bool notify, bool force);
    template <class V>
    void GetValue(V& value) const;
    void NotifyRemoveAndDelete(CStatusDataItem* item);

    CNVLStatusVariant m_value;
    std::uint16_t m_metadataId = 0;
    std::uint16_t m_controlId = 0;
    EStatusItemType m_type = Other;
    EHierarchyPosition m_position = posUnknown;
    CStatusChangeNotifier* m_notifier = nullptr;
    Recipients m_recipients;
    std::uint64_t m_idHighWater = 0;
    void* m_association = nullptr;
    std::uint64_t m_trackerSlot = 0;
};

}  // namespace nvlstatus

extern template class THierarchyItem<nvlstatus::CStatusDataItem>;
