#pragma once

// The property blocks of the configuration file: per owner level, the block elements in the
// order the writer writes them and the XML text property each one holds.

#include <cstddef>

enum class EBlockLevel { Handler, RecordSet, Record };

struct SBlockDef {
    const char* element;
    unsigned propertyId;
};

inline constexpr SBlockDef kHandlerBlocks[] = {
    {"handlerprops", 4},       {"outputgate", 6},
    {"scheduledrestart", 7},   {"mappedstringformatting", 8},
    {"chainimport", 9},        {"pageformatting", 10},
    {"tradecapture", 11},      {"persistdata", 13},
    {"componentfailover", 20}, {"vpi", 22},
    {"fulltick", 23},
};

inline constexpr SBlockDef kRecordSetBlocks[] = {
    {"recordsetprops", 4}, {"chainfileimport", 11}, {"recsetoutputcontrol", 8},
    {"validation", 15},    {"pagestripping", 9},    {"pageformatting", 10},
    {"residual", 18},      {"pagebuildcfg", 20},    {"outputgate", 21},
};

inline constexpr SBlockDef kRecordBlocks[] = {
    {"recordprops", 1},
    {"pagebuildcfg", 4},
};

// The block of that element name at that level, or null.
const SBlockDef* FindBlock(EBlockLevel level, const char* element, std::size_t length);
