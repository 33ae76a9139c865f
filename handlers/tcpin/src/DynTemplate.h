#pragma once

// CDynTemplate: one record set that takes dynamic records, with a fixed number of slots. A
// dynamic insert takes a slot for a new record name, a drop frees it. A record name is in the
// slot index exactly when it is the text of the slot the index names.
//
// Templates may stamp the local time into configured fields whenever certain fields arrive.
// Plain object, one thread.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "TcpInProtocol.h"

class CDynTemplate {
public:
    // Timestamp rules: field name -> field that receives the time when the first one arrives.
    CDynTemplate(std::string name, int32_t capacity,
                 std::unordered_map<std::string, std::string> timestampFields,
                 std::string chainName);

    const std::string& GetName() const { return m_name; }
    const std::string& GetChainName() const { return m_chainName; }
    int32_t GetCapacity() const { return static_cast<int32_t>(m_slots.size()); }
    const std::vector<std::string>& GetSlots() const { return m_slots; }

    // The record's slot, or -1.
    int32_t Find(const std::string& record) const;
    // The first empty slot for the record, or -1 with an error line when the template is full.
    int32_t Allocate(const std::string& record);
    // Empties the record's slot and returns its number, or -1 when the record is not held.
    int32_t Release(const std::string& record);
    // Empties every slot (the records themselves are cleared by the caller).
    void Clear();
    // Appends a (timestamp field, local time "YYYYMMDDHHMMSS") pair for every field of the
    // list that has a rule; a rule that stamps its own field replaces the sent value.
    void AddTimestampFields(tcpin::TFieldList& fields) const;

private:
    std::string m_name;
    std::unordered_map<std::string, std::string> m_timestampFields;
    std::vector<std::string> m_slots;
    std::unordered_map<std::string, int32_t> m_slotIndex;
    std::string m_chainName;
};
