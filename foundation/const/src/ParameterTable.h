#pragma once

// The parameter table: one object per process, created on first use, that holds every constant
// string the getters hand out by reference, the numeric defaults and limits, the folder cache,
// the testing path override and the two lists of valid field settings.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace nvlconst {

class CParameterTable {
public:
    CParameterTable();
    CParameterTable(const CParameterTable&) = delete;
    CParameterTable& operator=(const CParameterTable&) = delete;

    // Keys.
    std::string baseKey, fileLocationKey, coreKey, configServerKey, handlersKey, envKey, shellKey,
        statusServerKey, kernelKey, configToolPrefsKey, configToolLoggingKey, configToolColoursKey,
        statusToolKey, statusToolPrefsKey, ovrelKey, jreKey;

    // Product, programs, shares, fonts, fields.
    std::string productName, productShortName, configServerExeName, kernelExeName,
        statusServerExeName, helpFileName, ovrelHelpFileName, configArchiveShareName, logsShareName,
        statsShareName, fixedWidthFontName, unicodeFontName, sequenceNumberField;

    // File locations: value names and defaults.
    std::string logsValue, logsDefault, auditsValue, auditsDefault, cacheValue, cacheDefault,
        marketDataValue, marketDataDefault, statsValue, statsDefault, handlersValue,
        handlersDefault, hvtMigratorValue, hvtMigratorDefault;

    // Core libraries.
    std::string configProtoLogValue, dataProtoLogValue, statusProtoLogValue, dataJitFieldStatsValue;

    // Configuration Server.
    std::string csFolderValue, csFolderDefault, csServerAddressValue, csServerAddressDefault,
        csGuiAddressValue, csGuiAddressDefault, csGuiPortValue, csGuiPortDefault,
        csFaultTolerantPortValue, csFaultTolerantPortDefault, csLogLevelValue, csLogLevelDefault,
        csShellAddressValue, csShellAddressDefault, csRunningFileName, csRunningFileNameExtn,
        csUserFileName, csUserFileNameExtn, csUserFileNameLockExtn, csArchiveSubFolder,
        csArchiveCommentsFile, csLogName, csDefaultIpc, auditServerClientIpc;

    // Kernel.
    std::string kStatusDataAddressValue, kStatusDataAddressDefault, kStatusControlAddressValue,
        kStatusControlAddressDefault, kStatusDataPortValue, kStatusDataPortDefault,
        kStatusControlPortValue, kStatusControlPortDefault, kLogProtoValue, kLogDebugValue,
        kHandlerDataAddressFormat, kHandlerStatusAddressFormat, kHandlerControlAddressFormat,
        kHandlerFeedbackAddressFormat, kHandlerStopMessage;
    uint32_t kHandlerStopTime_ms;

    // Handlers.
    std::string hLogProtoValue, hLogLevelValue, hLogSizeValue, hSuspendedValue,
        hFirstFtolPipePortValue, hLastFtolPipePortValue, hReplacementCharacterValue,
        hStatsTypeValue, hStatsTypeLogValue, hStatsTypeHiResValue, hUseOldPersistenceValue,
        hPersistenceTimeoutValue, hPersistenceRowSizeValue, hPersistenceNumRowsValue,
        hScaleFactorValue, hScaleFactorThresholdValue, componentFailoverFileName,
        pageRowFieldPrefix, pageRowFieldNameFormat, chainNextLinkRecFieldName;
    int32_t hFirstFtolPipePort, hLastFtolPipePort, maxDynRecds;
    uint32_t hPersistenceTimeout_ms;
    uint64_t hPersistenceRowSize_bytes, hPersistenceNumRows, hScaleFactorThreshold_kb;
    double hScaleFactor;

    // System Manager.
    std::string smFaultTolerantValue, smPrimaryValue, smFaultTolerantPartnerValue,
        smFaultTolerantTimeoutValue, smFaultTolerantPortValue, smFaultTolerantPortDefault,
        smFaultTolerantNetworkValue, smFaultTolerantNetworkDefault, smLogProtoValue,
        smLocalServerNameValue, smComponentFailoverValue;
    bool smFaultTolerant, smPrimary, smComponentFailover;
    uint32_t smFaultTolerantTimeout_s;

    // Status Server.
    std::string ssLoggingExtValue, ssLoggingExtDefault, ssStatusExtValue, ssStatusExtDefault,
        ssLoggingExtPortValue, ssLoggingExtPortDefault, ssStatusExtPortValue,
        ssStatusExtPortDefault, ssLogProtoValue, ssLogDebugValue;

    // Local status and logging links.
    std::string statusServerConfigSts, sysMgrSts, kernelSts, configServerSysMgrSts, kernelSysMgrSts,
        configServerKernelSts, statusServerLoggingInt;

    // Tools, Ovrel, Java runtime.
    std::string configToolValueSeparator, statusToolLogName, ovrelEnableValue,
        ovrelFaultTolerantPortValue, ovrelFaultTolerantPortDefault, jreRuntimeLibValue;

    // Configuration limits.
    int32_t maxRecordsMin, minScale, maxScale, minUpdatePeriod_ms, maxUpdatePeriod_ms,
        minDelayDataPeriod_s, maxDelayDataPeriod_s, minHistorySize, maxHistorySize,
        maxChainFilePollPeriod_s, minFtolTimeout_s, maxFtolTimeout_s, defaultNumDynRecs;
    uint64_t minFieldLength, defaultFieldLength, maxFieldLength;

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
