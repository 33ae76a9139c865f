#include "FunctionTable.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace nvl::calcetta::impl {

namespace {

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

struct FunctionTable {
    std::map<std::string, const IFunctionRegistrar*> entries;
    size_t longestName = 0;
};

FunctionTable& Table() {
    static FunctionTable s_table;
    return s_table;
}

std::once_flag g_filled;

}  // namespace

void RegisterFunction(const std::string& name, const IFunctionRegistrar* registrar) {
    if (name.empty()) return;
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), LowerAscii);
    FunctionTable& table = Table();
    if (table.entries.emplace(lower, registrar).second) {
        table.longestName = std::max(table.longestName, lower.size());
    }
}

void EnsureFunctionTable() {
    std::call_once(g_filled, [] {
        RegisterDateTimeFunctions();
        RegisterConditionalFunctions();
        RegisterNumericFunctions();
        RegisterFormatFunctions();
        RegisterTextFunctions();
        RegisterDateTextFunctions();
    });
}

void ReleaseFunctions() {
    EnsureFunctionTable();
    Table().entries.clear();
}

const IFunctionRegistrar* FindFunction(const std::string& text, size_t position, size_t& length) {
    const FunctionTable& table = Table();
    const IFunctionRegistrar* found = nullptr;
    length = 0;
    std::string prefix;
    for (size_t i = position; i < text.size() && prefix.size() < table.longestName; ++i) {
        prefix.push_back(LowerAscii(text[i]));
        auto it = table.entries.find(prefix);
        if (it != table.entries.end()) {
            found = it->second;
            length = prefix.size();
        }
    }
    return found;
}

}  // namespace nvl::calcetta::impl
