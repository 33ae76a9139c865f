#include "TestCommands.h"

#include <Brantel/BTLLogging.h>
#include <PlexaroCore/DataModel.h>

#include <ctime>

namespace looptest {

namespace {

// A range parameter's two times.
void LogDuration(const nvlstatus::CControlParam& param) {
    int lower = 0;
    int upper = 0;
    param.GetLower(lower);
    param.GetUpper(upper);
    btl::LogInfo("Setting suspend duration to %s (begin), %s (end)",
                 CTestCommands::FormatCommandTime(lower).c_str(),
                 CTestCommands::FormatCommandTime(upper).c_str());
}

void LogRange(const nvlstatus::CControlParam& param) {
    int lower = 0;
    int upper = 0;
    param.GetLower(lower);
    param.GetUpper(upper);
    btl::LogInfo("Setting suspension range to %d (lower), %d (upper)", lower, upper);
}

void LogInteger(const char* format, const nvlstatus::CControlParam& param) {
    int value = 0;
    param.GetVal(value);
    btl::LogInfo(format, value);
}

void LogTime(const nvlstatus::CControlParam& param) {
    int value = 0;
    param.GetVal(value);
    btl::LogInfo("Setting suspension on %s", CTestCommands::FormatCommandTime(value).c_str());
}

void LogNote(const nvlstatus::CControlParam& param) {
    std::string text;
    param.GetVal(text);
    btl::LogInfo("Note parameter %s", text.c_str());
}

}  // namespace

std::string CTestCommands::FormatCommandTime(std::int32_t seconds) {
    const std::time_t time = static_cast<std::time_t>(static_cast<std::int64_t>(seconds));
    std::tm local{};
    localtime_r(&time, &local);
    char text[64];
    std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y\n", &local);
    return text;
}

void CTestCommands::OnCommand(std::uint16_t controlId, std::uint16_t commandId,
                              const nvlstatus::ControlParams& params, const HierarchyItemID& path,
                              const nvldata::CRecordSet* recordSet,
                              const nvldata::CRecord* record) {
    switch (controlId) {
        case c_handlerControlId:
            if (commandId == 1) {
                btl::LogInfo("Run handler command one");
            } else {
                btl::LogErr("Unknown command identifier");
            }
            break;
        case c_conflationControlId:
            if (commandId == 1) {
                btl::LogInfo("Running command two (conflation operation");
            } else {
                btl::LogErr("Unable to apply undefined conflation command [%d]", commandId);
            }
            break;
        case c_recordSetControlId:
            if (recordSet != nullptr) RecordSetCommand(commandId, params, *recordSet);
            break;
        case c_recordControlId:
            if (recordSet != nullptr && record != nullptr) {
                RecordCommand(commandId, params, *recordSet, *record);
            }
            break;
        case c_connectionControlId:
            ConnectionCommand(path);
            break;
        case c_businessLayerControlId:
        case c_modeControlId:
            StateCommand(controlId, commandId, path);
            break;
        default:
            btl::LogErr("Unable to apply unrecognised command %d", controlId);
            break;
    }
}

void CTestCommands::RecordSetCommand(std::uint16_t commandId,
                                     const nvlstatus::ControlParams& params,
                                     const nvldata::CRecordSet& recordSet) {
    if (commandId != 1) {
        btl::LogErr("Unknown command identifier");
        return;
    }
    btl::LogInfo("Run record set command three, record set %s", recordSet.GetName().c_str());
    for (std::size_t position = 0; position < params.size(); ++position) {
        const nvlstatus::CControlParam& param = params[position];
        switch (position) {
            case 0:
                LogInteger("Setting conflation percentage to %d", param);
                break;
            case 1:
                LogRange(param);
                break;
            case 2:
                LogTime(param);
                break;
            case 3:
                LogDuration(param);
                break;
            case 4:
                LogNote(param);
                break;
            default:
                btl::LogErr("Unknown parameter for command three");
                break;
        }
    }
}

void CTestCommands::RecordCommand(std::uint16_t commandId, const nvlstatus::ControlParams& params,
                                  const nvldata::CRecordSet& recordSet,
                                  const nvldata::CRecord& record) {
    if (commandId != 1) {
        btl::LogErr("Unknown command identifier");
        return;
    }
    btl::LogInfo("Run record set command four, record set %s, record %s",
                 recordSet.GetName().c_str(), record.GetName().c_str());
    for (std::size_t position = 0; position < params.size(); ++position) {
        const nvlstatus::CControlParam& param = params[position];
        switch (position) {
            case 0: {
                bool suspended = false;
                param.GetVal(suspended);
                btl::LogInfo("Setting record suspension state for record %s to %s",
                             record.GetName().c_str(), suspended ? "TRUE" : "FALSE");
                break;
            }
            case 1:
                LogInteger("Setting conflation percentage to %d", param);
                break;
            case 2:
                LogRange(param);
                break;
            case 3:
                LogTime(param);
                break;
            case 4:
                LogDuration(param);
                break;
            case 5:
                LogNote(param);
                break;
            default:
                btl::LogErr("Unknown parameter for command four");
                break;
        }
    }
}

nvlstatus::CStatusDataItem* CTestCommands::FindItem(const HierarchyItemID& path) const {
    if (m_statusManager == nullptr || m_statusManager->GetStatusRoot() == nullptr) return nullptr;
    return m_statusManager->GetStatusDataItem(path);
}

void CTestCommands::ConnectionCommand(const HierarchyItemID& path) {
    nvlstatus::CStatusDataItem* item = FindItem(path);
    if (item != nullptr) {
        std::unique_ptr<std::string>& name = m_connections[item->GetIndex()];
        if (name && !name->empty()) return;
    }
    btl::LogErr("Unable to perform operation on undefined connection");
}

void CTestCommands::StateCommand(std::uint16_t controlId, std::uint16_t commandId,
                                 const HierarchyItemID& path) {
    nvlstatus::CStatusDataItem* item = FindItem(path);
    if (item == nullptr) {
        btl::LogErr("Unable to perform operation. Invalid business layer");
        return;
    }
    struct State {
        const char* text;
        std::int32_t value;
    };
    static const State business[] = {{"Setting business layer state to RED", 0},
                                     {"Setting business layer state to BLUE", 1},
                                     {"Setting business layer state to YELLOW", 2}};
    static const State modes[] = {{"Setting mode state to ALPHA", 0},
                                  {"Setting mode state to BETA", 1},
                                  {"Setting mode state to GAMMA", 2},
                                  {"Setting mode state to DELTA", 2}};
    State chosen{};
    if (controlId == c_businessLayerControlId) {
        chosen = commandId < 3 ? business[commandId]
                               : State{
                                     "Unable to set undefined business layer state.  Setting "
                                     "state to RED",
                                     0};
    } else {
        chosen = commandId < 4 ? modes[commandId]
                               : State{
                                     "Unable to set undefined business layer state.  Setting "
                                     "state to ALPHA",
                                     0};
    }
    btl::LogInfo("%s", chosen.text);
    item->SetData(chosen.value, true, false);
}

}  // namespace looptest
