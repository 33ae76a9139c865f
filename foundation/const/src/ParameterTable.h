#pragma once

// The parameter table: one object per process, created on first use, that holds every constant
// string the getters hand out by reference, the numeric defaults and limits, the folder cache,
// the testing path override and the two lists of valid field settings. The constants come
// from ParameterList.h, which also gives their getters.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace nvlconst {

// The host part of the address defaults that listen on every interface.
inline constexpr const char* kTcpAnyHost = "tcp::";

class CParameterTable {
public:
    CParameterTable();
    CParameterTable(const CParameterTable&) = delete;
    CParameterTable& operator=(const CParameterTable&) = delete;

    // The constants, in the order of the list; each may use the ones above it.
#define NVL_PARAM(type, getter, member, value) type member = value;
#define NVL_FIELD(type, member, value) type member = value;
#include "ParameterList.h"
#undef NVL_PARAM
#undef NVL_FIELD

    // Filled on first use, under `lock`.
    enum EFolder {
        eLogs,
        eAudits,
        eCache,
        eConfig,
        eMarketData,
        eStats,
        eHandlers,
        eHvtMigrator,
        eFolderCount
    };
    std::string folders[eFolderCount];
    std::string testingPathOverride;
    std::vector<std::string> validFieldAlignments;
    std::vector<std::string> validFieldRecalculations;
    std::mutex lock;
};

// The table of this process, created on first use (safe when threads race to create it).
CParameterTable& Table();

}  // namespace nvlconst
