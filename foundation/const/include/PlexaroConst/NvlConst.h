#pragma once

// The runtime parameters of the system: every registry key path, registry value name,
// built-in default, port, local transport address, folder, file name and configuration limit.
// Components never spell these literals themselves; they ask here.
//
// Naming: Get{Component}BaseRegKey / ...Root / ...Key give a key path under the local machine
// hive; Get{Component}RegValue{Item} a value name; Get{Component}Default{Item} the built-in
// default; Get{Component}{Item} the effective value; Is{Item} a boolean read once.
//
// Strings returned by constant reference live in one parameter table per process, created on
// first use; they stay valid until DestroyInstance. Getters that read the registry on every
// call or build a name return a new string. No getter throws for a missing registry key or
// value: the default is used silently.
//
// Folders come back absolute, with '/' separators and a trailing '/'. A relative folder (the
// defaults are "../logs" and the like) resolves against the program's folder: $PLEXARO_HOME/bin
// when PLEXARO_HOME is set, otherwise the folder of the running executable. A '\' in a
// registry value is read as '/'.

#include <cstdint>
#include <string>
#include <vector>

namespace nvlconst {

// The Kernel's message-driver endpoints, for their queue size value names.
enum EKernelEpType {
    eKernelEpHandlerData = 0,
    eKernelEpHandlerStsData = 1,
    eKernelEpHandlerStsCtrl = 2,
    eKernelEpStatusStsData = 3,
    eKernelEpStatusStsCtrl = 4,
    eKernelEpHandlerFeedback = 5,
};

// The Status Server's message-driver endpoints, for their queue size value names.
enum EStsSvrEpType {
    eStsSvrEpStatusInternal = 0,
    eStsSvrEpStatusExternal = 1,
    eStsSvrEpLoggingInternal = 2,
    eStsSvrEpLoggingExternal = 3,
};

// Lifetime ---------------------------------------------------------------------------------

// Deletes the parameter table: references handed out become invalid, folders are resolved
// again on next use. The read-once booleans keep their values.
void DestroyInstance();
// While non-empty, relative folders not yet resolved resolve against the folder of this loaded
// module (a shared library's file name) instead of the program's folder.
void SetHandlerTestingPathOverride(const std::string& moduleName);

// Keys ---------------------------------------------------------------------------------------

const std::string& GetBaseRegKey();
const std::string& GetFileLocationBaseRegKey();
const std::string& GetCoreBaseRegKey();
const std::string& GetConfigServerBaseRegKey();
const std::string& GetHandlersBaseRegKey();
const std::string& GetEnvBaseRegKey();
// The key of one handler. A "\" in the name is turned into "/" so that the name stays one key
// below the handlers key.
std::string GetHandlerRegKey(const std::string& handlerName);
const std::string& GetShellBaseRegKey();
const std::string& GetStatusServerBaseRegKey();
const std::string& GetKernelBaseRegKey();
const std::string& GetConfigToolUserPreferencesRoot();
const std::string& GetConfigToolLoggingKey();
const std::string& GetConfigToolColoursKey();
const std::string& GetStatusToolRoot();
const std::string& GetStatusToolUserPreferencesRoot();
const std::string& GetOvrelBaseRegKey();
const std::string& GetJREBaseRegKey();

// Product, programs and shares ---------------------------------------------------------------

const std::string& GetProductName();
const std::string& GetProductShortName();
const std::string& GetConfigServerExeName();
const std::string& GetKernelExeName();
const std::string& GetStatusServerExeName();
const std::string& GetHelpFileName();
const std::string& GetOvrelHelpFileName();
const std::string& GetConfigArchiveShareName();
const std::string& GetLogsShareName();
const std::string& GetStatsShareName();
const std::string& GetDefaultFixedWidthFontName();
const std::string& GetDefaultUnicodeFontName();
const std::string& GetNuvolarSequenceNumberField();

// File locations -----------------------------------------------------------------------------

const std::string& GetFileLocationRegValueLogs();
const std::string& GetFileLocationDefaultLogs();
const std::string& GetFileLocationRegValueAudits();
const std::string& GetFileLocationDefaultAudits();
const std::string& GetFileLocationRegValueCache();
const std::string& GetFileLocationDefaultCache();
const std::string& GetFileLocationRegValueMarketDataSupport();
const std::string& GetFileLocationDefaultMarketDataSupport();
const std::string& GetFileLocationRegValueStats();
const std::string& GetFileLocationDefaultStats();
const std::string& GetFileLocationRegValueHandlers();
const std::string& GetFileLocationDefaultHandlers();
const std::string& GetFileLocationRegValueHvtMigrator();
const std::string& GetFileLocationDefaultHvtMigrator();

// Each folder is resolved once and cached until DestroyInstance. `moduleName` names the loaded
// module whose folder a relative value resolves against; null for the program.
const std::string& GetFileLocationLogs(const char* moduleName = nullptr);
const std::string& GetFileLocationAudits();
const std::string& GetFileLocationCache();
const std::string& GetFileLocationConfig();
const std::string& GetFileLocationMarketDataSupport();
const std::string& GetFileLocationStats();
const std::string& GetFileLocationHandlers();
const std::string& GetFileLocationHvtMigrator();
// The handlers folder followed by `tail` (no separator is inserted). A tail that would lead
// outside the handlers folder (an absolute path or ".." components) gives an empty string
// and an error log line.
std::string GetFileLocationHandlersSpecific(const std::string& tail);

// Core libraries ------------------------------------------------------------------------------

const std::string& GetCoreRegValueConfigProtoLog();
const std::string& GetCoreRegValueDataProtoLog();
const std::string& GetCoreRegValueStatusProtoLog();
const std::string& GetCoreRegValueDataJITFieldStats();
// Read once per process from the core key (DWORD, non-zero on); later registry changes are not
// seen.
bool IsCoreConfigProtoLog();
bool IsCoreDataProtoLog();
bool IsCoreStatusProtoLog();

// Configuration Server --------------------------------------------------------------------------

const std::string& GetConfigServerRegValueFolder();
const std::string& GetConfigServerDefaultFolder();
const std::string& GetConfigServerRegValueServerAddress();
const std::string& GetConfigServerDefaultServerAddress();
const std::string& GetConfigServerRegValueGuiAddress();
const std::string& GetConfigServerDefaultGuiAddress();
const std::string& GetConfigServerRegValueGuiPort();
const std::string& GetConfigServerDefaultGuiPort();
const std::string& GetConfigServerRegValueFaultTolerantPort();
const std::string& GetConfigServerDefaultFaultTolerantPort();
const std::string& GetConfigServerRegValueLogLevel();
const std::string& GetConfigServerDefaultLogLevel();
const std::string& GetConfigServerRegValueShellAddress();
const std::string& GetConfigServerDefaultShellAddress();
const std::string& GetConfigServerRunningFileName();
const std::string& GetConfigServerRunningFileNameExtn();
const std::string& GetConfigServerUserFileName();
const std::string& GetConfigServerUserFileNameExtn();
const std::string& GetConfigServerUserFileNameLockExtn();
const std::string& GetConfigServerArchiveSubFolder();
const std::string& GetConfigServerArchiveCommentsFile();
const std::string& GetConfigServerLogName();
const std::string& GetConfigServerDefaultIPC();
const std::string& GetAuditServerClientIPC();

// Kernel ----------------------------------------------------------------------------------------

const std::string& GetKernelRegValueStatusDataAddress();
const std::string& GetKernelDefaultStatusDataAddress();
const std::string& GetKernelRegValueStatusControlAddress();
const std::string& GetKernelDefaultStatusControlAddress();
const std::string& GetKernelRegValueStatusDataAddressPort();
const std::string& GetKernelDefaultStatusDataAddressPort();
const std::string& GetKernelRegValueStatusControlAddressPort();
const std::string& GetKernelDefaultStatusControlAddressPort();
// Read from the registry on every call.
std::string GetKernelStatusDataAddressPort();
std::string GetKernelStatusControlAddressPort();
const std::string& GetKernelRegValueLogProto();
const std::string& GetKernelRegValueLogDebug();
// "MsgDriverQueueSize_" and the endpoint's suffix; empty for a value outside the enumeration.
std::string GetKernelRegValueMsgDriverQueueSize(EKernelEpType type);
// The local transport addresses of one handler's links to the Kernel.
std::string GetKernelHandlerDataAddress(int32_t handlerId);
std::string GetKernelHandlerStatusAddress(int32_t handlerId);
std::string GetKernelHandlerControlAddress(int32_t handlerId);
std::string GetKernelHandlerFeedbackAddress(int32_t handlerId);
const std::string& GetKernelHandlerStopMessage();
// Milliseconds a handler is given to stop.
uint32_t GetKernelHandlerStopTime();

// Handlers --------------------------------------------------------------------------------------

const std::string& GetHandlerRegValueLogProto();
const std::string& GetHandlerRegValueLogLevel();
const std::string& GetHandlerRegValueLogSize();
const std::string& GetHandlerRegValueSuspended();
const std::string& GetHandlerRegValueFirstFtolPipePort();
int32_t GetHandlerDefaultFirstFtolPipePort();
const std::string& GetHandlerRegValueLastFtolPipePort();
int32_t GetHandlerDefaultLastFtolPipePort();
const std::string& GetHandlerRegValueReplacementCharacter();
const std::string& GetHandlerRegValueStatsType();
const std::string& GetHandlerRegValueStatsTypeLog();
const std::string& GetHandlerRegValueStatsTypeHiRes();
const std::string& GetHandlerRegValuePersistenceUseOldPersistenceSettings();
const std::string& GetHandlerRegValuePersistenceTimeout();
uint32_t GetHandlerDefaultPersistenceTimeoutMS();
const std::string& GetHandlerRegValuePersistenceRowSize();
uint64_t GetHandlerDefaultPersistenceRowSizeBytes();
const std::string& GetHandlerRegValuePersistenceNumRows();
uint64_t GetHandlerDefaultPersistenceNumRows();
const std::string& GetHandlerRegValueScaleFactor();
double GetHandlerDefaultPersistenceScaleFactor();
const std::string& GetHandlerRegValuePersistenceScaleFactorThreshold();
uint64_t GetHandlerDefaultPersistenceScaleFactorThresholdKB();
const std::string& GetComponentFailoverFileName();
const std::string& GetHandlerPageRowFieldPrefix();
// "ROW%02d": row 5 gives ROW05, row 123 ROW123.
void BuildHandlerPageRowFieldName(int32_t row, std::string& out);
// Replaces the list by "ROW", "ROW_", "ROW64_", "ROW80_".
void GetHandlerPageRowFieldPrefixes(std::vector<std::string>& out);
const std::string& GetHandlerChainNextLinkRecFieldName();
// "LINK_%d".
void BuildHandlerChainLinkFieldName(int32_t link, std::string& out);
int32_t GetMaxDynRecds();

// System Manager -------------------------------------------------------------------------------

const std::string& GetShellRegValueFaultTolerant();
bool GetShellDefaultFaultTolerant();
const std::string& GetShellRegValuePrimary();
bool GetShellDefaultPrimary();
const std::string& GetShellRegValueFaultTolerantPartner();
const std::string& GetShellRegValueFaultTolerantTimeoutSeconds();
uint32_t GetShellDefaultFaultTolerantTimeoutSeconds();
const std::string& GetShellRegValueFaultTolerantPort();
const std::string& GetShellDefaultFaultTolerantPort();
const std::string& GetShellRegValueFaultTolerantNetwork();
const std::string& GetShellDefaultFaultTolerantNetwork();
const std::string& GetShellRegValueLogProto();
const std::string& GetShellRegValueLocalServerName();
const std::string& GetShellRegValueComponentFailover();
bool GetShellDefaultComponentFailover();
// "LocalServerName" of the System Manager key, read on every call; the host name when that is
// missing or empty; empty when the host name cannot be had either.
std::string GetLocalServerName();

// Status Server --------------------------------------------------------------------------------

const std::string& GetStatusServerRegValueLoggingExtConnection();
const std::string& GetStatusServerDefaultLoggingExtConnection();
const std::string& GetStatusServerRegValueStatusExtConnection();
const std::string& GetStatusServerDefaultStatusExtConnection();
const std::string& GetStatusServerRegValueLoggingExtConnectionPort();
const std::string& GetStatusServerDefaultLoggingExtConnectionPort();
const std::string& GetStatusServerRegValueStatusExtConnectionPort();
const std::string& GetStatusServerDefaultStatusExtConnectionPort();
// Read from the registry on every call.
std::string GetStatusServerLoggingExtConnectionPort();
std::string GetStatusServerStatusExtConnectionPort();
const std::string& GetStatusServerRegValueLogProto();
const std::string& GetStatusServerRegValueLogDebug();
// "MsgDriverQueueSize_" and the endpoint's suffix; empty for a value outside the enumeration.
std::string GetStatusServerRegValueMsgDriverQueueSize(EStsSvrEpType type);

// Local status and logging links ------------------------------------------------------------------

const std::string& GetStatusServerConfigStsConnection();
const std::string& GetSysMgrStsConnection();
const std::string& GetKernelStsConnection();
const std::string& GetConfigServerSysMgrStsConnection();
const std::string& GetKernelSysMgrStsConnection();
const std::string& GetConfigServerKernelStsConnection();
const std::string& GetStatusServerLoggingIntConnection();

// Tools -----------------------------------------------------------------------------------------

const std::string& GetConfigToolValueSeparator();
// "GuiPort" of the Configuration Server key, read on every call.
std::string GetConfigToolConfigPort();
// The user's short-date picture (letters d, M and y, such as "dd/MM/yyyy"): the string value
// "ShortDatePicture" of the Core key, read on every call; empty when it is not set.
std::string GetShortDatePicture();
const std::string& GetStatusToolLogName();

// Ovrel mode and the Java runtime ---------------------------------------------------------------

const std::string& GetOvrelRegValueEnableOvrel();
bool IsNuvolarOvrel();  // read once per process
const std::string& GetOvrelRegValueFaultTolerantPort();
const std::string& GetOvrelDefaultFaultTolerantPort();
const std::string& GetJRERuntimeLibRegKey();
// "RuntimeLib" of the Java runtime key of that version; empty when absent.
std::string GetJVMPath(const std::string& version);

// Configuration limits ----------------------------------------------------------------------------

int32_t GetMaxRecordsMin();
int32_t GetMaxRecordsMax();
uint64_t GetMinFieldLength();
uint64_t GetDefaultFieldLength();
uint64_t GetMaxFieldLength();
int32_t GetMinScale();
int32_t GetMaxScale();
int32_t GetOutputControlMinUpdatePeriodMS();
int32_t GetOutputControlMaxUpdatePeriodMS();
int32_t GetOutputControlMinDelayDataPeriodSec();
int32_t GetOutputControlMaxDelayDataPeriodSec();
int32_t GetMinHistorySize();
int32_t GetMaxHistorySize();
int32_t GetMaxChainFilePollPeriodSecs();
int32_t GetMinFtolTimeoutSecs();
int32_t GetMaxFtolTimeoutSecs();
int32_t GetDefaultNumDynRecs();
const std::vector<std::string>& GetValidFieldAlignments();
const std::vector<std::string>& GetValidFieldRecalculations();

}  // namespace nvlconst
