#pragma once

// nvlcmn::TPropertySet: the typed property set of the items of the data and configuration
// models. A set is a vector of slots indexed by property ID, whose length the owner fixes at
// construction; the owner then defines every slot it uses (DefineProperty). A slot has a type
// (PropType), a flag given at definition, a null flag, a changed flag and the value.
//
// A set may keep one previous-value slot: a full copy of the slot as it was before the last
// effective change (whatever its ID). A previous string is emptied again once the change has
// been notified, so listeners read it only during the notification.
//
// Every operation checks the ID first (CUnknownPropId), then the type (CIncorrectPropType),
// then, for reads, the null flag (CNullPropValue). Failures leave the slot unchanged.
//
// Setters with notify set call the owner's PropertyChanged(id) after storing a change (the
// owner befriends the set for this). Setting a non-null slot to an equal value changes and
// notifies nothing. The owner's PropertyChanged may throw; the exception passes to the caller.
//
// A set belongs to the thread of its model and takes no lock.

#include <PlexaroCore/ContainerExceptions.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace nvlcmn {

// The type of a property slot.
enum PropType : std::uint32_t {
    PT_Undefined = 0,
    PT_Long = 1,       // 32-bit signed integer
    PT_String = 2,     // text
    PT_Bool = 3,       // boolean
    PT_XmlString = 4,  // XML text, read and written as a string
    PT_Array = 5,      // array of 32-bit signed integers
};

struct CPropertySlot {
    std::uint32_t id = 0;
    PropType type = PT_Undefined;
    bool flag = false;
    bool isNull = true;
    bool changed = false;
    bool boolValue = false;
    std::int32_t longValue = 0;
    std::string stringValue;
    std::vector<std::int32_t> arrayValue;
};

template <class Owner, class IdType = unsigned int>
class TPropertySet {
public:
    // A set of `slotCount` undefined slots; `keepPrevious` adds the previous-value slot.
    TPropertySet(Owner& owner, std::size_t slotCount, bool keepPrevious = false)
        : m_owner(&owner), m_slots(slotCount), m_keepPrevious(keepPrevious) {
        for (std::size_t i = 0; i < slotCount; ++i) m_slots[i].id = static_cast<std::uint32_t>(i);
    }
    TPropertySet(const TPropertySet&) = delete;
    TPropertySet& operator=(const TPropertySet&) = delete;

    std::size_t GetPropertyCount() const { return m_slots.size(); }
    bool IsPrevValueEnabled() const { return m_keepPrevious; }

    // Makes the slot a null, unchanged property of that type and flag.
    void DefineProperty(IdType id, PropType type, bool flag = false) {
        CPropertySlot& slot = Slot(id);
        slot = CPropertySlot();
        slot.id = static_cast<std::uint32_t>(id);
        slot.type = type;
        slot.flag = flag;
    }

    bool IsPropertyNull(IdType id) const { return Slot(id).isNull; }
    bool IsPropertyChanged(IdType id) const { return Slot(id).changed; }
    bool GetPropertyFlag(IdType id) const { return Slot(id).flag; }
    PropType GetPropertyType(IdType id) const { return Slot(id).type; }
    // Clears the changed flag of every slot.
    void ResetChangedFlags() {
        for (CPropertySlot& slot : m_slots) slot.changed = false;
    }

    std::int32_t GetPropertyLong(IdType id) const { return Value(id, PT_Long).longValue; }
    bool GetPropertyBool(IdType id) const { return Value(id, PT_Bool).boolValue; }
    const std::string& GetPropertyString(IdType id) const {
        return Value(id, PT_String).stringValue;
    }
    // The slot's values in ascending order, and their count.
    const std::int32_t* GetPropertyArray(IdType id, std::uint64_t& count) const {
        const CPropertySlot& slot = Value(id, PT_Array);
        count = slot.arrayValue.size();
        return slot.arrayValue.data();
    }

    // The previous-value slot: CPrevValueNotEnabled when the set keeps none, then the type
    // and null checks.
    const CPropertySlot& GetPrevProperty() const {
        if (!m_keepPrevious) throw CPrevValueNotEnabled();
        return m_previous;
    }
    bool IsPrevPropertyNull() const { return GetPrevProperty().isNull; }
    std::int32_t GetPrevPropertyLong() const { return PrevValue(PT_Long).longValue; }
    bool GetPrevPropertyBool() const { return PrevValue(PT_Bool).boolValue; }
    const std::string& GetPrevPropertyString() const { return PrevValue(PT_String).stringValue; }

    void SetPropertyLong(IdType id, std::int32_t value, bool notify) {
        CPropertySlot& slot = Typed(id, PT_Long);
        if (!slot.isNull && slot.longValue == value) return;
        KeepPrevious(slot);
        slot.longValue = value;
        Stored(slot, notify);
    }
    void SetPropertyBool(IdType id, bool value, bool notify) {
        CPropertySlot& slot = Typed(id, PT_Bool);
        if (!slot.isNull && slot.boolValue == value) return;
        KeepPrevious(slot);
        slot.boolValue = value;
        Stored(slot, notify);
    }
    void SetPropertyString(IdType id, const std::string& value, bool notify) {
        CPropertySlot& slot = Typed(id, PT_String);
        if (!slot.isNull && slot.stringValue == value) return;
        std::string copy = value;
        KeepPrevious(slot);
        slot.stringValue = std::move(copy);
        try {
            Stored(slot, notify);
        } catch (...) {
            if (m_keepPrevious) m_previous.stringValue.clear();
            throw;
        }
        if (m_keepPrevious) m_previous.stringValue.clear();
    }
    void SetPropertyString(IdType id, const char* value, bool notify) {
        SetPropertyString(id, std::string(value), notify);
    }
    // The values are stored sorted; no previous value is kept for arrays.
    void SetPropertyArray(IdType id, const std::int32_t* values, std::uint64_t count, bool notify) {
        CPropertySlot& slot = Typed(id, PT_Array);
        std::vector<std::int32_t> sorted(values, values + count);
        std::sort(sorted.begin(), sorted.end());
        if (!slot.isNull && slot.arrayValue == sorted) return;
        slot.arrayValue = std::move(sorted);
        Stored(slot, notify);
    }
    void SetPropertyNull(IdType id, bool notify) {
        CPropertySlot& slot = Slot(id);
        const bool wasChanged = slot.changed;
        if (slot.isNull) {
            if (wasChanged) return;
            KeepPrevious(slot);
            slot.changed = true;
        } else {
            KeepPrevious(slot);
            slot.changed = true;
            slot.isNull = true;
            slot.arrayValue.clear();
            slot.arrayValue.shrink_to_fit();
            slot.stringValue.clear();
        }
        if (notify) m_owner->PropertyChanged(static_cast<IdType>(slot.id));
    }

    // Short names used throughout the system for the same operations.
    bool IsNull(IdType id) const { return IsPropertyNull(id); }
    std::int32_t GetInt(IdType id) const { return GetPropertyLong(id); }
    bool GetBool(IdType id) const { return GetPropertyBool(id); }
    const std::string& GetString(IdType id) const { return GetPropertyString(id); }
    void SetInt(IdType id, std::int32_t value, bool notify) { SetPropertyLong(id, value, notify); }
    void SetBool(IdType id, bool value, bool notify) { SetPropertyBool(id, value, notify); }
    void SetString(IdType id, const std::string& value, bool notify) {
        SetPropertyString(id, value, notify);
    }
    void SetArray(IdType id, const std::int32_t* values, std::uint64_t count, bool notify) {
        SetPropertyArray(id, values, count, notify);
    }
    void SetNull(IdType id, bool notify) { SetPropertyNull(id, notify); }

private:
    static bool TypeMatches(PropType slotType, PropType wanted) {
        if (wanted == PT_String) return slotType == PT_String || slotType == PT_XmlString;
        return slotType == wanted;
    }

    CPropertySlot& Slot(IdType id) {
        const auto index = static_cast<std::uint64_t>(id);
        if (index >= m_slots.size()) throw CUnknownPropId();
        return m_slots[index];
    }
    const CPropertySlot& Slot(IdType id) const { return const_cast<TPropertySet*>(this)->Slot(id); }
    CPropertySlot& Typed(IdType id, PropType wanted) {
        CPropertySlot& slot = Slot(id);
        if (!TypeMatches(slot.type, wanted)) throw CIncorrectPropType();
        return slot;
    }
    const CPropertySlot& Value(IdType id, PropType wanted) const {
        const CPropertySlot& slot = const_cast<TPropertySet*>(this)->Typed(id, wanted);
        if (slot.isNull) throw CNullPropValue();
        return slot;
    }
    const CPropertySlot& PrevValue(PropType wanted) const {
        const CPropertySlot& slot = GetPrevProperty();
        if (!TypeMatches(slot.type, wanted)) throw CIncorrectPropType();
        if (slot.isNull) throw CNullPropValue();
        return slot;
    }
    void KeepPrevious(const CPropertySlot& slot) {
        if (m_keepPrevious) m_previous = slot;
    }
    void Stored(CPropertySlot& slot, bool notify) {
        slot.isNull = false;
        slot.changed = true;
        if (notify) m_owner->PropertyChanged(static_cast<IdType>(slot.id));
    }

    Owner* m_owner;
    std::vector<CPropertySlot> m_slots;
    bool m_keepPrevious;
    CPropertySlot m_previous;
};

// Copies one property of a configuration item into the matching data item, with notification:
// a null configuration slot makes the data slot null; otherwise the configuration value is
// read by the data slot's type (integer, string, boolean or array) and set. A data slot of
// another type is left alone.
template <class ConfigSet, class DataSet>
void CopyConfigPropertyToData(const ConfigSet& config, unsigned int configId, DataSet& data,
                              unsigned int dataId) {
    if (config.IsPropertyNull(configId)) {
        data.SetPropertyNull(dataId, true);
        return;
    }
    switch (data.GetPropertyType(dataId)) {
        case PT_Long:
            data.SetPropertyLong(dataId, config.GetPropertyLong(configId), true);
            break;
        case PT_String:
        case PT_XmlString:
            data.SetPropertyString(dataId, config.GetPropertyString(configId), true);
            break;
        case PT_Bool:
            data.SetPropertyBool(dataId, config.GetPropertyBool(configId), true);
            break;
        case PT_Array: {
            std::uint64_t count = 0;
            const std::int32_t* values = config.GetPropertyArray(configId, count);
            data.SetPropertyArray(dataId, values, count, true);
            break;
        }
        default:
            break;
    }
}

}  // namespace nvlcmn
