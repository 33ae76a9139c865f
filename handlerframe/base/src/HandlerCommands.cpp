// Operator commands that reach the handler on its status-and-control link. Every command is
// audited first; the framework runs its own (logging, suspension, pipeline report, make-live)
// and hands every other one to the handler. Logging and handler suspension settings are kept
// in the handler's registry key so that they survive a restart; the status items showing them
// change at once.

#include <Brantel/BTLLogging.h>
#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/AuditCommandLog.h>
#include <PlexaroCore/DataModel.h>
#include <PlexaroCore/StatusDataItem.h>

#include <cstdio>

#include "HandlerBaseImpl.h"

namespace nvlhand::impl {

namespace {

enum ECommand : std::uint64_t {
    cmd_ProtocolLogging = 51,
    cmd_LoggingLevel = 52,
    cmd_PipelineReport = 54,
    cmd_LogFileSize = 55,
    cmd_SuspendHandler = 100,
    cmd_SuspendRecordSet = 101,
    cmd_SuspendRecord = 102,
    cmd_ConsolidatePersistence = 103,
    cmd_MakeLive = 104,
};

const char* LevelName(std::int32_t level) {
    switch (level) {
        case 3:
            return "INFO";
        case 4:
            return "WARNING";
        case 5:
            return "MESSAGE";
        case 6:
            return "DEBUG";
        default:
            return "UNDEFINED";
    }
}

// The integer value of the only parameter; `fallback` unless there is exactly one.
std::int32_t SingleInt(const nvlstatus::ControlParams& params, std::int32_t fallback) {
    if (params.size() != 1) return fallback;
    return params[0].GetInt();
}

// Writes one DWORD into the handler's registry key (created when missing); a failure leaves
// the setting in force for this run and says so. `what` names the setting in the warning.
void StoreSetting(const std::string& handler, const char* name, std::uint32_t value,
                  const char* what) {
    std::unique_ptr<btl::BTLRegistryKey> key;
    try {
        key = std::make_unique<btl::BTLRegistryKey>(btl::HKEY_LOCAL_MACHINE,
                                                    nvlconst::GetHandlerRegKey(handler), true, true);
    } catch (const std::exception& error) {
        btl::LogWarn("Unable to open handler registry key - using default %s settings (%s)", what,
                     error.what());
        return;
    }
    try {
        key->WriteDWORD(value, name);
    } catch (const std::exception& error) {
        btl::LogWarn("Unable to write handler registry key - using default %s settings (%s)", what,
                     error.what());
    }
}

}  // namespace

void CHandlerBaseImpl::OnCommand(std::uint64_t command, std::uint64_t option,
                                 const nvlstatus::ControlParams& params,
                                 const HierarchyItemID& path, std::int32_t recordSetId,
                                 const std::string& recordName) {
    nvldata::CHandler* handler = GetDataHandler();
    nvldata::CRecordSet* recordSet = nullptr;
    bool unknownRecordSet = false;
    if (recordSetId >= 0 && handler != nullptr) {
        try {
            recordSet = &handler->GetRecordSet(recordSetId);
        } catch (const std::exception&) {
            unknownRecordSet = true;
        }
    }
    AuditCommand(command, option, params, path, recordSet, recordName);
    if (unknownRecordSet || (recordSetId >= 0 && handler == nullptr)) {
        btl::LogErr("Unable to apply command: record set %d does not exist",
                    static_cast<int>(recordSetId));
        return;
    }
    nvldata::CRecord* record = nullptr;
    if (!recordName.empty() && recordSet != nullptr) {
        record = recordSet->Records().FindByName(recordName);
        if (record == nullptr) {
            btl::LogErr("Unable to apply command: record %s does not exist", recordName.c_str());
            return;
        }
    }
    switch (command) {
        case cmd_ProtocolLogging:
            RunProtoLogCommand(option == 0);
            break;
        case cmd_LoggingLevel:
            RunLogLevelCommand(SingleInt(params, 4));
            break;
        case cmd_PipelineReport:
            if (m_transport) m_transport->WriteStatusReport();
            break;
        case cmd_LogFileSize:
            RunLogFileSizeCommand(SingleInt(params, 0));
            break;
        case cmd_SuspendHandler:
            RunHandlerSuspensionCommand(option);
            break;
        case cmd_SuspendRecordSet:
            if (recordSet != nullptr) RunRecordSetSuspensionCommand(option, *recordSet);
            break;
        case cmd_SuspendRecord:
            if (recordSet != nullptr && record != nullptr) {
                RunRecordSuspensionCommand(option, *recordSet, *record);
            }
            break;
        case cmd_ConsolidatePersistence:
            if (option == 0 && recordSet != nullptr && params.size() == 1 &&
                params[0].GetParamType() == nvlstatus::CControlParam::PT_Bool) {
                ConsolidatePersistentData(*recordSet, params[0].GetBool());
            }
            break;
        case cmd_MakeLive:
            if (option == 0) {
                btl::LogInfo("Executing handler make-live command");
                RunMakeLiveCommand();
            }
            break;
        default:
            m_base.OnCommand(command, option, params, path, recordSet, record);
            break;
    }
}

void CHandlerBaseImpl::AuditCommand(std::uint64_t command, std::uint64_t option,
                                    const nvlstatus::ControlParams& params,
                                    const HierarchyItemID& path,
                                    const nvldata::CRecordSet* recordSet,
                                    const std::string& recordName) {
    if (!m_auditConnector || !m_auditConnector->IsConnected()) return;
    try {
        nvlaudit::CAuditClientEndpoint* audit = m_auditConnector->Endpoint();
        nvlaudit::CAuditCommandLog* log =
            audit->CreateAuditCommandLog(CAuditChangeTypes::HandlerCommand, "");
        log->SetCommandId(command, option, path);
        log->AddCommandTarget(m_name, recordSet != nullptr ? recordSet->GetName() : std::string(),
                              recordName);
        log->AddParameters(params);
        audit->CloseChangeLog();
    } catch (const std::exception& error) {
        btl::LogWarn("Unable to audit handler command %llu - %s",
                     static_cast<unsigned long long>(command), error.what());
    }
}

void CHandlerBaseImpl::RunProtoLogCommand(bool on) {
    btl::LogInfo("Setting protocol logging state to %s", on ? "enabled" : "disabled");
    btl::SetProtoLogging(on);
    const bool state = btl::IsProtoLoggingEnabled();
    m_statusManager->EditItem(std::uint64_t{nvlstatus::id_ProtocolLogging}, state);
    StoreSetting(m_name, "LogProto", state ? 1 : 0, "protocol logging");
}

void CHandlerBaseImpl::RunLogLevelCommand(std::int32_t level) {
    const char* name = LevelName(level);
    if (std::string(name) == "UNDEFINED") level = 3;
    btl::LogInfo("Setting logging level to %s", name);
    btl::SetLoggingLevel(level);
    const std::int32_t inForce = btl::GetLoggingLevel();
    m_statusManager->EditItem(std::uint64_t{nvlstatus::id_LoggingLevel}, inForce);
    StoreSetting(m_name, "LogLevel", static_cast<std::uint32_t>(inForce), "logging");
}

void CHandlerBaseImpl::RunLogFileSizeCommand(std::int32_t megabytes) {
    btl::LogInfo("Setting log file size to %d MB", static_cast<int>(megabytes));
    const std::uint64_t bytes =
        megabytes > 0 ? static_cast<std::uint64_t>(megabytes) * 1048576u : 0u;
    btl::SetMaxLogSize(bytes);
    std::fprintf(stderr, "CHandlerBaseImpl::RunLogFileSizeCommand new log file size is %d Mb\n",
                 static_cast<int>(megabytes));
    const std::uint64_t inForce = btl::GetMaxLogSize();
    m_statusManager->EditItem(std::uint64_t{nvlstatus::id_MaxLogFileSize},
                              nvlstatus::CStatusManager::ConvertLogFileSizeFromBytesToMB(inForce));
    StoreSetting(m_name, "LogSize", static_cast<std::uint32_t>(inForce), "logging");
}

}  // namespace nvlhand::impl
