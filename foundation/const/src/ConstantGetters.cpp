// The getters of constants held in the parameter table.

#include "ParameterTable.h"
#include "PlexaroConst/NvlConst.h"

namespace nvlconst {

// Keys
const std::string& GetBaseRegKey() {
    return Table().baseKey;
}
const std::string& GetFileLocationBaseRegKey() {
    return Table().fileLocationKey;
}
const std::string& GetCoreBaseRegKey() {
    return Table().coreKey;
}
const std::string& GetConfigServerBaseRegKey() {
    return Table().configServerKey;
}
const std::string& GetHandlersBaseRegKey() {
    return Table().handlersKey;
}
const std::string& GetEnvBaseRegKey() {
    return Table().envKey;
}
const std::string& GetShellBaseRegKey() {
    return Table().shellKey;
}
const std::string& GetStatusServerBaseRegKey() {
    return Table().statusServerKey;
}
const std::string& GetKernelBaseRegKey() {
    return Table().kernelKey;
}
const std::string& GetConfigToolUserPreferencesRoot() {
    return Table().configToolPrefsKey;
}
const std::string& GetConfigToolLoggingKey() {
    return Table().configToolLoggingKey;
}
const std::string& GetConfigToolColoursKey() {
    return Table().configToolColoursKey;
}
const std::string& GetStatusToolRoot() {
    return Table().statusToolKey;
}
const std::string& GetStatusToolUserPreferencesRoot() {
    return Table().statusToolPrefsKey;
}
const std::string& GetOvrelBaseRegKey() {
    return Table().ovrelKey;
}
const std::string& GetJREBaseRegKey() {
    return Table().jreKey;
}

// Product, programs and shares
const std::string& GetProductName() {
    return Table().productName;
}
const std::string& GetProductShortName() {
    return Table().productShortName;
}
const std::string& GetConfigServerExeName() {
    return Table().configServerExeName;
}
const std::string& GetKernelExeName() {
    return Table().kernelExeName;
}
const std::string& GetStatusServerExeName() {
    return Table().statusServerExeName;
}
const std::string& GetHelpFileName() {
    return Table().helpFileName;
}
const std::string& GetOvrelHelpFileName() {
    return Table().ovrelHelpFileName;
}
const std::string& GetConfigArchiveShareName() {
    return Table().configArchiveShareName;
}
const std::string& GetLogsShareName() {
    return Table().logsShareName;
}
const std::string& GetStatsShareName() {
    return Table().statsShareName;
}
const std::string& GetDefaultFixedWidthFontName() {
    return Table().fixedWidthFontName;
}
const std::string& GetDefaultUnicodeFontName() {
    return Table().unicodeFontName;
}
const std::string& GetNuvolarSequenceNumberField() {
    return Table().sequenceNumberField;
}

// File locations
const std::string& GetFileLocationRegValueLogs() {
    return Table().logsValue;
}
const std::string& GetFileLocationDefaultLogs() {
    return Table().logsDefault;
}
const std::string& GetFileLocationRegValueAudits() {
    return Table().auditsValue;
}
const std::string& GetFileLocationDefaultAudits() {
    return Table().auditsDefault;
}
const std::string& GetFileLocationRegValueCache() {
    return Table().cacheValue;
}
const std::string& GetFileLocationDefaultCache() {
    return Table().cacheDefault;
}
const std::string& GetFileLocationRegValueMarketDataSupport() {
    return Table().marketDataValue;
}
const std::string& GetFileLocationDefaultMarketDataSupport() {
    return Table().marketDataDefault;
}
const std::string& GetFileLocationRegValueStats() {
    return Table().statsValue;
}
const std::string& GetFileLocationDefaultStats() {
    return Table().statsDefault;
}
const std::string& GetFileLocationRegValueHandlers() {
    return Table().handlersValue;
}
const std::string& GetFileLocationDefaultHandlers() {
    return Table().handlersDefault;
}
const std::string& GetFileLocationRegValueHvtMigrator() {
    return Table().hvtMigratorValue;
}
const std::string& GetFileLocationDefaultHvtMigrator() {
    return Table().hvtMigratorDefault;
}

// Core libraries
const std::string& GetCoreRegValueConfigProtoLog() {
    return Table().configProtoLogValue;
}
const std::string& GetCoreRegValueDataProtoLog() {
    return Table().dataProtoLogValue;
}
const std::string& GetCoreRegValueStatusProtoLog() {
    return Table().statusProtoLogValue;
}
const std::string& GetCoreRegValueDataJITFieldStats() {
    return Table().dataJitFieldStatsValue;
}

// Configuration Server
const std::string& GetConfigServerRegValueFolder() {
    return Table().csFolderValue;
}
const std::string& GetConfigServerDefaultFolder() {
    return Table().csFolderDefault;
}
const std::string& GetConfigServerRegValueServerAddress() {
    return Table().csServerAddressValue;
}
const std::string& GetConfigServerDefaultServerAddress() {
    return Table().csServerAddressDefault;
}
const std::string& GetConfigServerRegValueGuiAddress() {
    return Table().csGuiAddressValue;
}
const std::string& GetConfigServerDefaultGuiAddress() {
    return Table().csGuiAddressDefault;
}
const std::string& GetConfigServerRegValueGuiPort() {
    return Table().csGuiPortValue;
}
const std::string& GetConfigServerDefaultGuiPort() {
    return Table().csGuiPortDefault;
}
const std::string& GetConfigServerRegValueFaultTolerantPort() {
    return Table().csFaultTolerantPortValue;
}
const std::string& GetConfigServerDefaultFaultTolerantPort() {
    return Table().csFaultTolerantPortDefault;
}
const std::string& GetConfigServerRegValueLogLevel() {
    return Table().csLogLevelValue;
}
const std::string& GetConfigServerDefaultLogLevel() {
    return Table().csLogLevelDefault;
}
const std::string& GetConfigServerRegValueShellAddress() {
    return Table().csShellAddressValue;
}
const std::string& GetConfigServerDefaultShellAddress() {
    return Table().csShellAddressDefault;
}
const std::string& GetConfigServerRunningFileName() {
    return Table().csRunningFileName;
}
const std::string& GetConfigServerRunningFileNameExtn() {
    return Table().csRunningFileNameExtn;
}
const std::string& GetConfigServerUserFileName() {
    return Table().csUserFileName;
}
const std::string& GetConfigServerUserFileNameExtn() {
    return Table().csUserFileNameExtn;
}
const std::string& GetConfigServerUserFileNameLockExtn() {
    return Table().csUserFileNameLockExtn;
}
const std::string& GetConfigServerArchiveSubFolder() {
    return Table().csArchiveSubFolder;
}
const std::string& GetConfigServerArchiveCommentsFile() {
    return Table().csArchiveCommentsFile;
}
const std::string& GetConfigServerLogName() {
    return Table().csLogName;
}
const std::string& GetConfigServerDefaultIPC() {
    return Table().csDefaultIpc;
}
const std::string& GetAuditServerClientIPC() {
    return Table().auditServerClientIpc;
}

// Kernel
const std::string& GetKernelRegValueStatusDataAddress() {
    return Table().kStatusDataAddressValue;
}
const std::string& GetKernelDefaultStatusDataAddress() {
    return Table().kStatusDataAddressDefault;
}
const std::string& GetKernelRegValueStatusControlAddress() {
    return Table().kStatusControlAddressValue;
}
const std::string& GetKernelDefaultStatusControlAddress() {
    return Table().kStatusControlAddressDefault;
}
const std::string& GetKernelRegValueStatusDataAddressPort() {
    return Table().kStatusDataPortValue;
}
const std::string& GetKernelDefaultStatusDataAddressPort() {
    return Table().kStatusDataPortDefault;
}
const std::string& GetKernelRegValueStatusControlAddressPort() {
    return Table().kStatusControlPortValue;
}
const std::string& GetKernelDefaultStatusControlAddressPort() {
    return Table().kStatusControlPortDefault;
}
const std::string& GetKernelRegValueLogProto() {
    return Table().kLogProtoValue;
}
const std::string& GetKernelRegValueLogDebug() {
    return Table().kLogDebugValue;
}
const std::string& GetKernelHandlerStopMessage() {
    return Table().kHandlerStopMessage;
}
uint32_t GetKernelHandlerStopTime() {
    return Table().kHandlerStopTime_ms;
}

// Handlers
const std::string& GetHandlerRegValueLogProto() {
    return Table().hLogProtoValue;
}
const std::string& GetHandlerRegValueLogLevel() {
    return Table().hLogLevelValue;
}
const std::string& GetHandlerRegValueLogSize() {
    return Table().hLogSizeValue;
}
const std::string& GetHandlerRegValueSuspended() {
    return Table().hSuspendedValue;
}
const std::string& GetHandlerRegValueFirstFtolPipePort() {
    return Table().hFirstFtolPipePortValue;
}
int32_t GetHandlerDefaultFirstFtolPipePort() {
    return Table().hFirstFtolPipePort;
}
const std::string& GetHandlerRegValueLastFtolPipePort() {
    return Table().hLastFtolPipePortValue;
}
int32_t GetHandlerDefaultLastFtolPipePort() {
    return Table().hLastFtolPipePort;
}
const std::string& GetHandlerRegValueReplacementCharacter() {
    return Table().hReplacementCharacterValue;
}
const std::string& GetHandlerRegValueStatsType() {
    return Table().hStatsTypeValue;
}
const std::string& GetHandlerRegValueStatsTypeLog() {
    return Table().hStatsTypeLogValue;
}
const std::string& GetHandlerRegValueStatsTypeHiRes() {
    return Table().hStatsTypeHiResValue;
}
const std::string& GetHandlerRegValuePersistenceUseOldPersistenceSettings() {
    return Table().hUseOldPersistenceValue;
}
const std::string& GetHandlerRegValuePersistenceTimeout() {
    return Table().hPersistenceTimeoutValue;
}
uint32_t GetHandlerDefaultPersistenceTimeoutMS() {
    return Table().hPersistenceTimeout_ms;
}
const std::string& GetHandlerRegValuePersistenceRowSize() {
    return Table().hPersistenceRowSizeValue;
}
uint64_t GetHandlerDefaultPersistenceRowSizeBytes() {
    return Table().hPersistenceRowSize_bytes;
}
const std::string& GetHandlerRegValuePersistenceNumRows() {
    return Table().hPersistenceNumRowsValue;
}
uint64_t GetHandlerDefaultPersistenceNumRows() {
    return Table().hPersistenceNumRows;
}
const std::string& GetHandlerRegValueScaleFactor() {
    return Table().hScaleFactorValue;
}
double GetHandlerDefaultPersistenceScaleFactor() {
    return Table().hScaleFactor;
}
const std::string& GetHandlerRegValuePersistenceScaleFactorThreshold() {
    return Table().hScaleFactorThresholdValue;
}
uint64_t GetHandlerDefaultPersistenceScaleFactorThresholdKB() {
    return Table().hScaleFactorThreshold_kb;
}
const std::string& GetComponentFailoverFileName() {
    return Table().componentFailoverFileName;
}
const std::string& GetHandlerPageRowFieldPrefix() {
    return Table().pageRowFieldPrefix;
}
const std::string& GetHandlerChainNextLinkRecFieldName() {
    return Table().chainNextLinkRecFieldName;
}
int32_t GetMaxDynRecds() {
    return Table().maxDynRecds;
}

// System Manager
const std::string& GetShellRegValueFaultTolerant() {
    return Table().smFaultTolerantValue;
}
bool GetShellDefaultFaultTolerant() {
    return Table().smFaultTolerant;
}
const std::string& GetShellRegValuePrimary() {
    return Table().smPrimaryValue;
}
bool GetShellDefaultPrimary() {
    return Table().smPrimary;
}
const std::string& GetShellRegValueFaultTolerantPartner() {
    return Table().smFaultTolerantPartnerValue;
}
const std::string& GetShellRegValueFaultTolerantTimeoutSeconds() {
    return Table().smFaultTolerantTimeoutValue;
}
uint32_t GetShellDefaultFaultTolerantTimeoutSeconds() {
    return Table().smFaultTolerantTimeout_s;
}
const std::string& GetShellRegValueFaultTolerantPort() {
    return Table().smFaultTolerantPortValue;
}
const std::string& GetShellDefaultFaultTolerantPort() {
    return Table().smFaultTolerantPortDefault;
}
const std::string& GetShellRegValueFaultTolerantNetwork() {
    return Table().smFaultTolerantNetworkValue;
}
const std::string& GetShellDefaultFaultTolerantNetwork() {
    return Table().smFaultTolerantNetworkDefault;
}
const std::string& GetShellRegValueLogProto() {
    return Table().smLogProtoValue;
}
const std::string& GetShellRegValueLocalServerName() {
    return Table().smLocalServerNameValue;
}
const std::string& GetShellRegValueComponentFailover() {
    return Table().smComponentFailoverValue;
}
bool GetShellDefaultComponentFailover() {
    return Table().smComponentFailover;
}

// Status Server
const std::string& GetStatusServerRegValueLoggingExtConnection() {
    return Table().ssLoggingExtValue;
}
const std::string& GetStatusServerDefaultLoggingExtConnection() {
    return Table().ssLoggingExtDefault;
}
const std::string& GetStatusServerRegValueStatusExtConnection() {
    return Table().ssStatusExtValue;
}
const std::string& GetStatusServerDefaultStatusExtConnection() {
    return Table().ssStatusExtDefault;
}
const std::string& GetStatusServerRegValueLoggingExtConnectionPort() {
    return Table().ssLoggingExtPortValue;
}
const std::string& GetStatusServerDefaultLoggingExtConnectionPort() {
    return Table().ssLoggingExtPortDefault;
}
const std::string& GetStatusServerRegValueStatusExtConnectionPort() {
    return Table().ssStatusExtPortValue;
}
const std::string& GetStatusServerDefaultStatusExtConnectionPort() {
    return Table().ssStatusExtPortDefault;
}
const std::string& GetStatusServerRegValueLogProto() {
    return Table().ssLogProtoValue;
}
const std::string& GetStatusServerRegValueLogDebug() {
    return Table().ssLogDebugValue;
}

// Local status and logging links
const std::string& GetStatusServerConfigStsConnection() {
    return Table().statusServerConfigSts;
}
const std::string& GetSysMgrStsConnection() {
    return Table().sysMgrSts;
}
const std::string& GetKernelStsConnection() {
    return Table().kernelSts;
}
const std::string& GetConfigServerSysMgrStsConnection() {
    return Table().configServerSysMgrSts;
}
const std::string& GetKernelSysMgrStsConnection() {
    return Table().kernelSysMgrSts;
}
const std::string& GetConfigServerKernelStsConnection() {
    return Table().configServerKernelSts;
}
const std::string& GetStatusServerLoggingIntConnection() {
    return Table().statusServerLoggingInt;
}

// Tools, Ovrel mode and the Java runtime
const std::string& GetConfigToolValueSeparator() {
    return Table().configToolValueSeparator;
}
const std::string& GetStatusToolLogName() {
    return Table().statusToolLogName;
}
const std::string& GetOvrelRegValueEnableOvrel() {
    return Table().ovrelEnableValue;
}
const std::string& GetOvrelRegValueFaultTolerantPort() {
    return Table().ovrelFaultTolerantPortValue;
}
const std::string& GetOvrelDefaultFaultTolerantPort() {
    return Table().ovrelFaultTolerantPortDefault;
}
const std::string& GetJRERuntimeLibRegKey() {
    return Table().jreRuntimeLibValue;
}

// Configuration limits
int32_t GetMaxRecordsMin() {
    return Table().maxRecordsMin;
}
uint64_t GetMinFieldLength() {
    return Table().minFieldLength;
}
uint64_t GetDefaultFieldLength() {
    return Table().defaultFieldLength;
}
uint64_t GetMaxFieldLength() {
    return Table().maxFieldLength;
}
int32_t GetMinScale() {
    return Table().minScale;
}
int32_t GetMaxScale() {
    return Table().maxScale;
}
int32_t GetOutputControlMinUpdatePeriodMS() {
    return Table().minUpdatePeriod_ms;
}
int32_t GetOutputControlMaxUpdatePeriodMS() {
    return Table().maxUpdatePeriod_ms;
}
int32_t GetOutputControlMinDelayDataPeriodSec() {
    return Table().minDelayDataPeriod_s;
}
int32_t GetOutputControlMaxDelayDataPeriodSec() {
    return Table().maxDelayDataPeriod_s;
}
int32_t GetMinHistorySize() {
    return Table().minHistorySize;
}
int32_t GetMaxHistorySize() {
    return Table().maxHistorySize;
}
int32_t GetMaxChainFilePollPeriodSecs() {
    return Table().maxChainFilePollPeriod_s;
}
int32_t GetMinFtolTimeoutSecs() {
    return Table().minFtolTimeout_s;
}
int32_t GetMaxFtolTimeoutSecs() {
    return Table().maxFtolTimeout_s;
}
int32_t GetDefaultNumDynRecs() {
    return Table().defaultNumDynRecs;
}

// Not held in the table: the largest 32-bit signed value.
int32_t GetMaxRecordsMax() {
    return 2147483647;
}

}  // namespace nvlconst
