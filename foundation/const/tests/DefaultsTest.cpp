// With an empty registry every getter gives its built-in default.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlexaroConst/NvlConst.h"
#include "PlexaroTesting/TempInstallation.h"

using namespace nvlconst;

namespace {

struct StringCase {
    const char* getter;
    const std::string& (*get)();
    const char* expected;
};

#define CASE(name, text) \
    { #name, &name, text }

TEST(NvlConstDefaults, KeyPaths) {
    const StringCase cases[] = {
        CASE(GetBaseRegKey, "SOFTWARE\\Zorvane\\Plexaro"),
        CASE(GetFileLocationBaseRegKey, "SOFTWARE\\Zorvane\\Plexaro\\FileLocations"),
        CASE(GetCoreBaseRegKey, "SOFTWARE\\Zorvane\\Plexaro\\Core"),
        CASE(GetConfigServerBaseRegKey, "SOFTWARE\\Zorvane\\Plexaro\\Configuration"),
        CASE(GetHandlersBaseRegKey, "SOFTWARE\\Zorvane\\Plexaro\\Handlers"),
        CASE(GetEnvBaseRegKey, "SOFTWARE\\Zorvane\\Plexaro\\Handlers\\Environment"),
        CASE(GetShellBaseRegKey, "SOFTWARE\\Zorvane\\Plexaro\\SystemManager"),
        CASE(GetStatusServerBaseRegKey, "SOFTWARE\\Zorvane\\Plexaro\\StatusServer"),
        CASE(GetKernelBaseRegKey, "SOFTWARE\\Zorvane\\Plexaro\\Kernel"),
        CASE(GetConfigToolUserPreferencesRoot,
             "SOFTWARE\\Zorvane\\Plexaro\\ConfigTool\\Preferences"),
        CASE(GetConfigToolLoggingKey,
             "SOFTWARE\\Zorvane\\Plexaro\\ConfigTool\\Preferences\\Logging"),
        CASE(GetConfigToolColoursKey,
             "SOFTWARE\\Zorvane\\Plexaro\\ConfigTool\\Preferences\\Colours"),
        CASE(GetStatusToolRoot, "SOFTWARE\\Zorvane\\Plexaro\\StatusTool"),
        CASE(GetStatusToolUserPreferencesRoot,
             "SOFTWARE\\Zorvane\\Plexaro\\StatusTool\\Preferences"),
        CASE(GetOvrelBaseRegKey, "SOFTWARE\\Zorvane\\Plexaro\\Ovrel"),
        CASE(GetJREBaseRegKey, "SOFTWARE\\JavaSoft\\Java Runtime Environment\\"),
    };
    for (const StringCase& c : cases) EXPECT_EQ(c.get(), c.expected) << c.getter;
    EXPECT_EQ(GetHandlerRegKey("Feed1"), "SOFTWARE\\Zorvane\\Plexaro\\Handlers\\Feed1");
}

TEST(NvlConstDefaults, NamesAddressesAndPorts) {
    const StringCase cases[] = {
        CASE(GetProductName, "Plexaro"),
        CASE(GetProductShortName, "PLX"),
        CASE(GetConfigServerExeName, "PlexaroConfigServer"),
        CASE(GetKernelExeName, "PlexaroKernel"),
        CASE(GetStatusServerExeName, "PlexaroStatusServer"),
        CASE(GetHelpFileName, "Plexaro.chm"),
        CASE(GetOvrelHelpFileName, "Ovrel.chm"),
        CASE(GetConfigArchiveShareName, "PlexaroConfigArchive"),
        CASE(GetLogsShareName, "PlexaroLogs"),
        CASE(GetStatsShareName, "PlexaroStats"),
        CASE(GetDefaultFixedWidthFontName, "Courier New"),
        CASE(GetDefaultUnicodeFontName, "Arial Unicode MS"),
        CASE(GetNuvolarSequenceNumberField, "NUVOLAR_SEQ_NO"),
        CASE(GetFileLocationRegValueLogs, "Logs"),
        CASE(GetFileLocationDefaultLogs, "../logs"),
        CASE(GetFileLocationRegValueAudits, "Audits"),
        CASE(GetFileLocationDefaultAudits, "../audits"),
        CASE(GetFileLocationRegValueCache, "Cache"),
        CASE(GetFileLocationDefaultCache, "../cache"),
        CASE(GetFileLocationRegValueMarketDataSupport, "MarketData"),
        CASE(GetFileLocationDefaultMarketDataSupport, "../marketdata"),
        CASE(GetFileLocationRegValueStats, "Stats"),
        CASE(GetFileLocationDefaultStats, "../stats"),
        CASE(GetFileLocationRegValueHandlers, "Handlers"),
        CASE(GetFileLocationDefaultHandlers, "../handlers"),
        CASE(GetFileLocationRegValueHvtMigrator, "HvtMigrator"),
        CASE(GetFileLocationDefaultHvtMigrator, "../hvtmigrator"),
        CASE(GetCoreRegValueConfigProtoLog, "ConfigProtoLog"),
        CASE(GetCoreRegValueDataProtoLog, "DataProtoLog"),
        CASE(GetCoreRegValueStatusProtoLog, "StatusProtoLog"),
        CASE(GetCoreRegValueDataJITFieldStats, "DataJITFieldStats"),
        CASE(GetConfigServerRegValueFolder, "Folder"),
        CASE(GetConfigServerDefaultFolder, "../config"),
        CASE(GetConfigServerRegValueServerAddress, "ServerListenOn"),
        CASE(GetConfigServerDefaultServerAddress, "tcp:localhost:9400"),
        CASE(GetConfigServerRegValueGuiAddress, "GuiListenOn"),
        CASE(GetConfigServerDefaultGuiAddress, "tcp::9401"),
        CASE(GetConfigServerRegValueGuiPort, "GuiPort"),
        CASE(GetConfigServerDefaultGuiPort, "9401"),
        CASE(GetConfigServerRegValueFaultTolerantPort, "FaultTolerantPort"),
        CASE(GetConfigServerDefaultFaultTolerantPort, "9402"),
        CASE(GetConfigServerRegValueLogLevel, "LogLevel"),
        CASE(GetConfigServerDefaultLogLevel, "Normal"),
        CASE(GetConfigServerRegValueShellAddress, "ShellListenOn"),
        CASE(GetConfigServerDefaultShellAddress, "lx:localhost:cnfshl"),
        CASE(GetConfigServerRunningFileName, "active"),
        CASE(GetConfigServerRunningFileNameExtn, ".xml"),
        CASE(GetConfigServerUserFileName, "user"),
        CASE(GetConfigServerUserFileNameExtn, ".xml"),
        CASE(GetConfigServerUserFileNameLockExtn, ".lock"),
        CASE(GetConfigServerArchiveSubFolder, "archive"),
        CASE(GetConfigServerArchiveCommentsFile, "comments.txt"),
        CASE(GetConfigServerLogName, "PlexaroConfigServer"),
        CASE(GetConfigServerDefaultIPC, "tcp"),
        CASE(GetAuditServerClientIPC, "lx:localhost:auditsrv"),
        CASE(GetKernelRegValueStatusDataAddress, "StatusDataAddress"),
        CASE(GetKernelDefaultStatusDataAddress, "tcp::9403"),
        CASE(GetKernelRegValueStatusControlAddress, "StatusControlAddress"),
        CASE(GetKernelDefaultStatusControlAddress, "tcp::9404"),
        CASE(GetKernelRegValueStatusDataAddressPort, "StatusDataPort"),
        CASE(GetKernelDefaultStatusDataAddressPort, "9403"),
        CASE(GetKernelRegValueStatusControlAddressPort, "StatusControlPort"),
        CASE(GetKernelDefaultStatusControlAddressPort, "9404"),
        CASE(GetKernelRegValueLogProto, "LogProto"),
        CASE(GetKernelRegValueLogDebug, "LogDebug"),
        CASE(GetKernelHandlerStopMessage, "wmr_nvl_handlerstop"),
        CASE(GetHandlerRegValueLogProto, "LogProto"),
        CASE(GetHandlerRegValueLogLevel, "LogLevel"),
        CASE(GetHandlerRegValueLogSize, "LogSize"),
        CASE(GetHandlerRegValueSuspended, "Suspended"),
        CASE(GetHandlerRegValueFirstFtolPipePort, "FirstFtolPipePort"),
        CASE(GetHandlerRegValueLastFtolPipePort, "LastFtolPipePort"),
        CASE(GetHandlerRegValueReplacementCharacter, "ReplacementCharacter"),
        CASE(GetHandlerRegValueStatsType, "StatsType"),
        CASE(GetHandlerRegValueStatsTypeLog, "StatsTypeLog"),
        CASE(GetHandlerRegValueStatsTypeHiRes, "HiResHandStats"),
        CASE(GetHandlerRegValuePersistenceUseOldPersistenceSettings, "UseOldPersistenceSettings"),
        CASE(GetHandlerRegValuePersistenceTimeout, "PersistenceTimesliceMilliseconds"),
        CASE(GetHandlerRegValuePersistenceRowSize, "PersistenceRowSizeBytes"),
        CASE(GetHandlerRegValuePersistenceNumRows, "PersistenceNumRows"),
        CASE(GetHandlerRegValueScaleFactor, "PersistenceScaleFactor"),
        CASE(GetHandlerRegValuePersistenceScaleFactorThreshold,
             "PersistenceScaleFactorThresholdKB"),
        CASE(GetComponentFailoverFileName, "ComponentFailoverRestarts.state"),
        CASE(GetHandlerPageRowFieldPrefix, "ROW"),
        CASE(GetHandlerChainNextLinkRecFieldName, "NEXT_LR"),
        CASE(GetShellRegValueFaultTolerant, "FaultTolerant"),
        CASE(GetShellRegValuePrimary, "FaultTolerantPrimary"),
        CASE(GetShellRegValueFaultTolerantPartner, "FaultTolerantPartner"),
        CASE(GetShellRegValueFaultTolerantTimeoutSeconds, "FaultTolerantTimeoutSeconds"),
        CASE(GetShellRegValueFaultTolerantPort, "FaultTolerantPort"),
        CASE(GetShellDefaultFaultTolerantPort, "9405"),
        CASE(GetShellRegValueFaultTolerantNetwork, "FaultTolerantNetwork"),
        CASE(GetShellDefaultFaultTolerantNetwork, ""),
        CASE(GetShellRegValueLogProto, "LogProto"),
        CASE(GetShellRegValueLocalServerName, "LocalServerName"),
        CASE(GetShellRegValueComponentFailover, "IsComponentFailoverEnabled"),
        CASE(GetStatusServerRegValueLoggingExtConnection, "LoggingExtConnection"),
        CASE(GetStatusServerDefaultLoggingExtConnection, "tcp::9406"),
        CASE(GetStatusServerRegValueStatusExtConnection, "StatusExtConnection"),
        CASE(GetStatusServerDefaultStatusExtConnection, "tcp::9407"),
        CASE(GetStatusServerRegValueLoggingExtConnectionPort, "LoggingExtConnectionPort"),
        CASE(GetStatusServerDefaultLoggingExtConnectionPort, "9406"),
        CASE(GetStatusServerRegValueStatusExtConnectionPort, "StatusExtConnectionPort"),
        CASE(GetStatusServerDefaultStatusExtConnectionPort, "9407"),
        CASE(GetStatusServerRegValueLogProto, "LogProto"),
        CASE(GetStatusServerRegValueLogDebug, "LogDebug"),
        CASE(GetStatusServerConfigStsConnection, "lx:localhost:sstssvrconf"),
        CASE(GetSysMgrStsConnection, "lx:localhost:ssysmgr"),
        CASE(GetKernelStsConnection, "lx:localhost:skrn"),
        CASE(GetConfigServerSysMgrStsConnection, "lx:localhost:sconfsysmgr"),
        CASE(GetKernelSysMgrStsConnection, "lx:localhost:skrnsysmgr"),
        CASE(GetConfigServerKernelStsConnection, "lx:localhost:sconfkrn"),
        CASE(GetStatusServerLoggingIntConnection, "lx:localhost:stsvrlog"),
        CASE(GetConfigToolValueSeparator, ":"),
        CASE(GetStatusToolLogName, "PlexaroStatusTool"),
        CASE(GetOvrelRegValueEnableOvrel, "EnableOvrel"),
        CASE(GetOvrelRegValueFaultTolerantPort, "FaultTolerantPort"),
        CASE(GetOvrelDefaultFaultTolerantPort, "9408"),
        CASE(GetJRERuntimeLibRegKey, "RuntimeLib"),
    };
    for (const StringCase& c : cases) EXPECT_EQ(c.get(), c.expected) << c.getter;

    // Each address default is its port default behind "tcp::".
    EXPECT_EQ(GetConfigServerDefaultGuiAddress(), "tcp::" + GetConfigServerDefaultGuiPort());
    EXPECT_EQ(GetKernelDefaultStatusDataAddress(),
              "tcp::" + GetKernelDefaultStatusDataAddressPort());
    EXPECT_EQ(GetKernelDefaultStatusControlAddress(),
              "tcp::" + GetKernelDefaultStatusControlAddressPort());
    EXPECT_EQ(GetStatusServerDefaultLoggingExtConnection(),
              "tcp::" + GetStatusServerDefaultLoggingExtConnectionPort());
    EXPECT_EQ(GetStatusServerDefaultStatusExtConnection(),
              "tcp::" + GetStatusServerDefaultStatusExtConnectionPort());
}

TEST(NvlConstDefaults, NumbersAndLimits) {
    EXPECT_EQ(GetKernelHandlerStopTime(), 30000u);
    EXPECT_EQ(GetHandlerDefaultFirstFtolPipePort(), 9420);
    EXPECT_EQ(GetHandlerDefaultLastFtolPipePort(), 9449);
    EXPECT_EQ(GetHandlerDefaultPersistenceTimeoutMS(), 100u);
    EXPECT_EQ(GetHandlerDefaultPersistenceRowSizeBytes(), 1024u);
    EXPECT_EQ(GetHandlerDefaultPersistenceNumRows(), 2u);
    EXPECT_EQ(GetHandlerDefaultPersistenceScaleFactor(), 2.0);
    EXPECT_EQ(GetHandlerDefaultPersistenceScaleFactorThresholdKB(), 2500u);
    EXPECT_EQ(GetMaxDynRecds(), 16352);
    EXPECT_FALSE(GetShellDefaultFaultTolerant());
    EXPECT_TRUE(GetShellDefaultPrimary());
    EXPECT_EQ(GetShellDefaultFaultTolerantTimeoutSeconds(), 30u);
    EXPECT_FALSE(GetShellDefaultComponentFailover());

    const std::pair<const char*, int64_t> limits[] = {
        {"GetMaxRecordsMin", GetMaxRecordsMin()},
        {"GetMaxRecordsMax", GetMaxRecordsMax()},
        {"GetMinFieldLength", static_cast<int64_t>(GetMinFieldLength())},
        {"GetDefaultFieldLength", static_cast<int64_t>(GetDefaultFieldLength())},
        {"GetMaxFieldLength", static_cast<int64_t>(GetMaxFieldLength())},
        {"GetMinScale", GetMinScale()},
        {"GetMaxScale", GetMaxScale()},
        {"GetOutputControlMinUpdatePeriodMS", GetOutputControlMinUpdatePeriodMS()},
        {"GetOutputControlMaxUpdatePeriodMS", GetOutputControlMaxUpdatePeriodMS()},
        {"GetOutputControlMinDelayDataPeriodSec", GetOutputControlMinDelayDataPeriodSec()},
        {"GetOutputControlMaxDelayDataPeriodSec", GetOutputControlMaxDelayDataPeriodSec()},
        {"GetMinHistorySize", GetMinHistorySize()},
        {"GetMaxHistorySize", GetMaxHistorySize()},
        {"GetMaxChainFilePollPeriodSecs", GetMaxChainFilePollPeriodSecs()},
        {"GetMinFtolTimeoutSecs", GetMinFtolTimeoutSecs()},
        {"GetMaxFtolTimeoutSecs", GetMaxFtolTimeoutSecs()},
        {"GetDefaultNumDynRecs", GetDefaultNumDynRecs()},
    };
    const int64_t expected[] = {1, 2147483647, 1, 10,  1024, -10, 10,   1,  3600000,
                                1, 86400,      0, 255, 600,  1,   3600, 196};
    for (size_t i = 0; i < std::size(limits); ++i) {
        EXPECT_EQ(limits[i].second, expected[i]) << limits[i].first;
    }
    EXPECT_EQ(GetValidFieldAlignments(), (std::vector<std::string>{"L", "R"}));
    EXPECT_EQ(GetValidFieldRecalculations(), (std::vector<std::string>{"Field", "Record"}));
    EXPECT_EQ(&GetValidFieldAlignments(), &GetValidFieldAlignments());
}

TEST(NvlConstDefaults, EmptyRegistryGivesDefaultPortsAndFolders) {
    plexaro::testing::TempInstallation install;
    DestroyInstance();
    EXPECT_EQ(GetConfigToolConfigPort(), "9401");
    EXPECT_EQ(GetKernelStatusDataAddressPort(), "9403");
    EXPECT_EQ(GetKernelStatusControlAddressPort(), "9404");
    EXPECT_EQ(GetStatusServerLoggingExtConnectionPort(), "9406");
    EXPECT_EQ(GetStatusServerStatusExtConnectionPort(), "9407");
    EXPECT_EQ(GetJVMPath("1.8"), "");
    const std::string home = install.Home().string();
    EXPECT_EQ(GetFileLocationLogs(), home + "/logs/");
    EXPECT_EQ(GetFileLocationAudits(), home + "/audits/");
    EXPECT_EQ(GetFileLocationCache(), home + "/cache/");
    EXPECT_EQ(GetFileLocationConfig(), home + "/config/");
    EXPECT_EQ(GetFileLocationMarketDataSupport(), home + "/marketdata/");
    EXPECT_EQ(GetFileLocationStats(), home + "/stats/");
    EXPECT_EQ(GetFileLocationHandlers(), home + "/handlers/");
    EXPECT_EQ(GetFileLocationHvtMigrator(), home + "/hvtmigrator/");
    DestroyInstance();
}

}  // namespace
