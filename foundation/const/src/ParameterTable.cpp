#include "ParameterTable.h"

#include <atomic>
#include <memory>

#include "PlexaroConst/NvlConst.h"

namespace nvlconst {

namespace {

// Constant-initialised: no work before main.
constinit std::atomic<CParameterTable*> g_table{nullptr};
constinit std::mutex g_tableLock;

// Ports of the address defaults: each address default is composed from its port default, so
// the two always agree.
constexpr const char* kTcpAnyHost = "tcp::";

}  // namespace

CParameterTable::CParameterTable() {
    baseKey = "SOFTWARE\\Zorvane\\Plexaro";
    fileLocationKey = baseKey + "\\FileLocations";
    coreKey = baseKey + "\\Core";
    configServerKey = baseKey + "\\Configuration";
    handlersKey = baseKey + "\\Handlers";
    envKey = handlersKey + "\\Environment";
    shellKey = baseKey + "\\SystemManager";
    statusServerKey = baseKey + "\\StatusServer";
    kernelKey = baseKey + "\\Kernel";
    configToolPrefsKey = baseKey + "\\ConfigTool\\Preferences";
    configToolLoggingKey = configToolPrefsKey + "\\Logging";
    configToolColoursKey = configToolPrefsKey + "\\Colours";
    statusToolKey = baseKey + "\\StatusTool";
    statusToolPrefsKey = statusToolKey + "\\Preferences";
    ovrelKey = baseKey + "\\Ovrel";
    jreKey = "SOFTWARE\\JavaSoft\\Java Runtime Environment\\";

    productName = "Plexaro";
    productShortName = "PLX";
    // Programs carry no ".exe" on this platform.
    configServerExeName = "PlexaroConfigServer";
    kernelExeName = "PlexaroKernel";
    statusServerExeName = "PlexaroStatusServer";
    helpFileName = "Plexaro.chm";
    ovrelHelpFileName = "Ovrel.chm";
    configArchiveShareName = "PlexaroConfigArchive";
    logsShareName = "PlexaroLogs";
    statsShareName = "PlexaroStats";
    fixedWidthFontName = "Courier New";
    unicodeFontName = "Arial Unicode MS";
    sequenceNumberField = "NUVOLAR_SEQ_NO";

    // Relative folders are relative to the program's folder, written with '/'.
    logsValue = "Logs";
    logsDefault = "../logs";
    auditsValue = "Audits";
    auditsDefault = "../audits";
    cacheValue = "Cache";
    cacheDefault = "../cache";
    marketDataValue = "MarketData";
    marketDataDefault = "../marketdata";
    statsValue = "Stats";
    statsDefault = "../stats";
    handlersValue = "Handlers";
    handlersDefault = "../handlers";
    hvtMigratorValue = "HvtMigrator";
    hvtMigratorDefault = "../hvtmigrator";

    configProtoLogValue = "ConfigProtoLog";
    dataProtoLogValue = "DataProtoLog";
    statusProtoLogValue = "StatusProtoLog";
    dataJitFieldStatsValue = "DataJITFieldStats";

    csFolderValue = "Folder";
    csFolderDefault = "../config";
    csServerAddressValue = "ServerListenOn";
    csServerAddressDefault = "tcp:localhost:9400";
    csGuiPortValue = "GuiPort";
    csGuiPortDefault = "9401";
    csGuiAddressValue = "GuiListenOn";
    csGuiAddressDefault = kTcpAnyHost + csGuiPortDefault;
    csFaultTolerantPortValue = "FaultTolerantPort";
    csFaultTolerantPortDefault = "9402";
    csLogLevelValue = "LogLevel";
    csLogLevelDefault = "Normal";
    csShellAddressValue = "ShellListenOn";
    csShellAddressDefault = "lx:localhost:cnfshl";
    csRunningFileName = "active";
    csRunningFileNameExtn = ".xml";
    csUserFileName = "user";
    csUserFileNameExtn = ".xml";
    csUserFileNameLockExtn = ".lock";
    csArchiveSubFolder = "archive";
    csArchiveCommentsFile = "comments.txt";
    csLogName = "PlexaroConfigServer";
    csDefaultIpc = "tcp";
    auditServerClientIpc = "lx:localhost:auditsrv";

    kStatusDataPortValue = "StatusDataPort";
    kStatusDataPortDefault = "9403";
    kStatusControlPortValue = "StatusControlPort";
    kStatusControlPortDefault = "9404";
    kStatusDataAddressValue = "StatusDataAddress";
    kStatusDataAddressDefault = kTcpAnyHost + kStatusDataPortDefault;
    kStatusControlAddressValue = "StatusControlAddress";
    kStatusControlAddressDefault = kTcpAnyHost + kStatusControlPortDefault;
    kLogProtoValue = "LogProto";
    kLogDebugValue = "LogDebug";
    kHandlerDataAddressFormat = "lx:localhost:kdep%d";
    kHandlerStatusAddressFormat = "lx:localhost:ksep%d";
    kHandlerControlAddressFormat = "lx:localhost:kcep%d";
    kHandlerFeedbackAddressFormat = "lx:localhost:kfep%d";
    kHandlerStopMessage = "wmr_nvl_handlerstop";
    kHandlerStopTime_ms = 30000;

    hLogProtoValue = "LogProto";
    hLogLevelValue = "LogLevel";
    hLogSizeValue = "LogSize";
    hSuspendedValue = "Suspended";
    hFirstFtolPipePortValue = "FirstFtolPipePort";
    hFirstFtolPipePort = 9420;
    hLastFtolPipePortValue = "LastFtolPipePort";
    hLastFtolPipePort = 9449;
    hReplacementCharacterValue = "ReplacementCharacter";
    hStatsTypeValue = "StatsType";
    hStatsTypeLogValue = "StatsTypeLog";
    hStatsTypeHiResValue = "HiResHandStats";
    hUseOldPersistenceValue = "UseOldPersistenceSettings";
    hPersistenceTimeoutValue = "PersistenceTimesliceMilliseconds";
    hPersistenceTimeout_ms = 100;
    hPersistenceRowSizeValue = "PersistenceRowSizeBytes";
    hPersistenceRowSize_bytes = 1024;
    hPersistenceNumRowsValue = "PersistenceNumRows";
    hPersistenceNumRows = 2;
    hScaleFactorValue = "PersistenceScaleFactor";
    hScaleFactor = 2.0;
    hScaleFactorThresholdValue = "PersistenceScaleFactorThresholdKB";
    hScaleFactorThreshold_kb = 2500;
    componentFailoverFileName = "ComponentFailoverRestarts.state";
    pageRowFieldPrefix = "ROW";
    pageRowFieldNameFormat = "ROW%02d";
    chainNextLinkRecFieldName = "NEXT_LR";
    maxDynRecds = 16352;

    smFaultTolerantValue = "FaultTolerant";
    smFaultTolerant = false;
    smPrimaryValue = "FaultTolerantPrimary";
    smPrimary = true;
    smFaultTolerantPartnerValue = "FaultTolerantPartner";
    smFaultTolerantTimeoutValue = "FaultTolerantTimeoutSeconds";
    smFaultTolerantTimeout_s = 30;
    smFaultTolerantPortValue = "FaultTolerantPort";
    smFaultTolerantPortDefault = "9405";
    smFaultTolerantNetworkValue = "FaultTolerantNetwork";
    smFaultTolerantNetworkDefault = "";
    smLogProtoValue = "LogProto";
    smLocalServerNameValue = "LocalServerName";
    smComponentFailoverValue = "IsComponentFailoverEnabled";
    smComponentFailover = false;

    ssLoggingExtPortValue = "LoggingExtConnectionPort";
    ssLoggingExtPortDefault = "9406";
    ssStatusExtPortValue = "StatusExtConnectionPort";
    ssStatusExtPortDefault = "9407";
    ssLoggingExtValue = "LoggingExtConnection";
    ssLoggingExtDefault = kTcpAnyHost + ssLoggingExtPortDefault;
    ssStatusExtValue = "StatusExtConnection";
    ssStatusExtDefault = kTcpAnyHost + ssStatusExtPortDefault;
    ssLogProtoValue = "LogProto";
    ssLogDebugValue = "LogDebug";

    statusServerConfigSts = "lx:localhost:sstssvrconf";
    sysMgrSts = "lx:localhost:ssysmgr";
    kernelSts = "lx:localhost:skrn";
    configServerSysMgrSts = "lx:localhost:sconfsysmgr";
    kernelSysMgrSts = "lx:localhost:skrnsysmgr";
    configServerKernelSts = "lx:localhost:sconfkrn";
    statusServerLoggingInt = "lx:localhost:stsvrlog";

    configToolValueSeparator = ":";
    statusToolLogName = "PlexaroStatusTool";
    ovrelEnableValue = "EnableOvrel";
    ovrelFaultTolerantPortValue = "FaultTolerantPort";
    ovrelFaultTolerantPortDefault = "9408";
    jreRuntimeLibValue = "RuntimeLib";

    maxRecordsMin = 1;
    minFieldLength = 1;
    defaultFieldLength = 10;
    maxFieldLength = 1024;
    minScale = -10;
    maxScale = 10;
    minUpdatePeriod_ms = 1;
    maxUpdatePeriod_ms = 3600000;
    minDelayDataPeriod_s = 1;
    maxDelayDataPeriod_s = 86400;
    minHistorySize = 0;
    maxHistorySize = 255;
    maxChainFilePollPeriod_s = 600;
    minFtolTimeout_s = 1;
    maxFtolTimeout_s = 3600;
    defaultNumDynRecs = 196;
}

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
