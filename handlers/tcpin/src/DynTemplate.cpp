#include "DynTemplate.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "Brantel/BTLLogging.h"

CDynTemplate::CDynTemplate(std::string name, int32_t capacity,
                           std::unordered_map<std::string, std::string> timestampFields,
                           std::string chainName)
    : m_name(std::move(name)),
      m_timestampFields(std::move(timestampFields)),
      m_slots(static_cast<size_t>(std::max(capacity, 0))),
      m_chainName(chainName.empty() ? m_name : std::move(chainName)) {}

int32_t CDynTemplate::Find(const std::string& record) const {
    const auto found = m_slotIndex.find(record);
    return found == m_slotIndex.end() ? -1 : found->second;
}

int32_t CDynTemplate::Allocate(const std::string& record) {
    for (size_t slot = 0; slot < m_slots.size(); ++slot) {
        if (!m_slots[slot].empty()) continue;
        m_slots[slot] = record;
        m_slotIndex[record] = static_cast<int32_t>(slot);
        return static_cast<int32_t>(slot);
    }
    btl::LogErr(
        "Failed to allocate dynamic record for template %s (Record : %s). It is not possible to "
        "assign more than %d records to this template. Check configuration.",
        m_name.c_str(), record.c_str(), GetCapacity());
    return -1;
}

int32_t CDynTemplate::Release(const std::string& record) {
    const auto found = m_slotIndex.find(record);
    if (found == m_slotIndex.end()) return -1;
    const int32_t slot = found->second;
    m_slots[static_cast<size_t>(slot)].clear();
    m_slotIndex.erase(found);
    return slot;
}

void CDynTemplate::Clear() {
    for (auto& slot : m_slots) slot.clear();
    m_slotIndex.clear();
}

void CDynTemplate::AddTimestampFields(tcpin::TFieldList& fields) const {
    if (m_timestampFields.empty()) return;
    std::string stamp;
    tcpin::TFieldList stamps;
    for (auto pair = fields.begin(); pair != fields.end();) {
        const auto rule = m_timestampFields.find(pair->first);
        if (rule == m_timestampFields.end()) {
            ++pair;
            continue;
        }
        if (stamp.empty()) {
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            char text[64];
            std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900,
                          local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          local.tm_sec);
            stamp = text;
        }
        stamps.emplace_back(rule->second, stamp);
        pair = rule->second == pair->first ? fields.erase(pair) : pair + 1;
    }
    fields.insert(fields.end(), stamps.begin(), stamps.end());
}
