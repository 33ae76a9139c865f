#include "ParameterTable.h"

#include <atomic>
#include <memory>

#include "PlexaroConst/NvlConst.h"

namespace nvlconst {

namespace {

// Constant-initialised: no work before main.
constinit std::atomic<CParameterTable*> g_table{nullptr};
constinit std::mutex g_tableLock;

}  // namespace

CParameterTable::CParameterTable() = default;

CParameterTable& Table() {
    CParameterTable* table = g_table.load(std::memory_order_acquire);
    if (table != nullptr) return *table;
    std::lock_guard<std::mutex> guard(g_tableLock);
    table = g_table.load(std::memory_order_relaxed);
    if (table == nullptr) {
        table = std::make_unique<CParameterTable>().release();
        g_table.store(table, std::memory_order_release);
    }
    return *table;
}

void DestroyInstance() {
    std::lock_guard<std::mutex> guard(g_tableLock);
    std::unique_ptr<CParameterTable> table(g_table.exchange(nullptr, std::memory_order_acq_rel));
}

}  // namespace nvlconst
