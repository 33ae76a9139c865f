// The string tables that modules register; stands in for string resources compiled into
// each module.
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "Brantel/BTLStringUtils.h"

namespace btl {
namespace {

struct TableRegistry {
    std::shared_mutex mutex;
    std::unordered_map<BTLModuleHandle, std::unordered_map<uint32_t, const char*>> tables;
};

// Created on first use and never destroyed: modules may still look texts up while the process
// ends.
TableRegistry& Registry() {
    static TableRegistry* registry = new TableRegistry;
    return *registry;
}

}  // namespace

void RegisterStringTable(BTLModuleHandle module, const BTLStringResource* entries, size_t count) {
    std::unordered_map<uint32_t, const char*> table;
    table.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        if (entries[i].text != nullptr) table[entries[i].id] = entries[i].text;
    }
    TableRegistry& reg = Registry();
    std::unique_lock<std::shared_mutex> lock(reg.mutex);
    reg.tables[module] = std::move(table);
}

void UnregisterStringTable(BTLModuleHandle module) {
    TableRegistry& reg = Registry();
    std::unique_lock<std::shared_mutex> lock(reg.mutex);
    reg.tables.erase(module);
}

const std::string LoadResourceString(uint64_t id, BTLModuleHandle module) {
    TableRegistry& reg = Registry();
    std::shared_lock<std::shared_mutex> lock(reg.mutex);
    const auto table = reg.tables.find(module);
    if (table == reg.tables.end()) return std::string();
    const auto entry = table->second.find(static_cast<uint32_t>(id));
    return entry == table->second.end() ? std::string() : std::string(entry->second);
}

}  // namespace btl
