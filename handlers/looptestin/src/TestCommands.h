#pragma once

// The test handler's operator commands. The handler's status item carries control ID 300,
// record set items 302 and record items 303; commands addressed to those IDs (and to 301, 304,
// 305 and 306) are answered by logging what they ask for. 305 and 306 also set the value of
// the addressed status item (the business layer and mode states). Nothing else changes.
//
// Threads: the handler's event-loop thread.

#include <PlexaroCore/StatusLinkMsgs.h>
#include <PlexaroCore/StatusManager.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace nvldata {
class CRecordSet;
class CRecord;
}  // namespace nvldata

namespace looptest {

class CTestCommands {
public:
    static constexpr std::uint16_t c_handlerControlId = 300;
    static constexpr std::uint16_t c_conflationControlId = 301;
    static constexpr std::uint16_t c_recordSetControlId = 302;
    static constexpr std::uint16_t c_recordControlId = 303;
    static constexpr std::uint16_t c_connectionControlId = 304;
    static constexpr std::uint16_t c_businessLayerControlId = 305;
    static constexpr std::uint16_t c_modeControlId = 306;

    // `statusManager` (not owned, may be null: every item lookup then fails) holds the items
    // that commands 304 to 306 address.
    explicit CTestCommands(nvlstatus::CStatusManager* statusManager)
        : m_statusManager(statusManager) {}

    void SetStatusManager(nvlstatus::CStatusManager* statusManager) {
        m_statusManager = statusManager;
    }

    // The control IDs under which commands for these items come back.
    static void OnSetHandlerControlID(nvlstatus::CStatusDataItem& item) {
        item.SetControlId(c_handlerControlId);
    }
    static void OnSetRecordSetControlID(nvlstatus::CStatusDataItem& item) {
        item.SetControlId(c_recordSetControlId);
    }
    static void OnSetRecordControlID(nvlstatus::CStatusDataItem& item) {
        item.SetControlId(c_recordControlId);
    }

    // Dispatches one command by control ID. `recordSet` and `record` may be null.
    void OnCommand(std::uint16_t controlId, std::uint16_t commandId,
                   const nvlstatus::ControlParams& params, const HierarchyItemID& path,
                   const nvldata::CRecordSet* recordSet, const nvldata::CRecord* record);

    // Frees the connection names (the handler is stopping).
    void Clear() { m_connections.clear(); }

    // A parameter read as seconds since 1970 UTC, in local time, as "Wed Jan  2 03:04:05 2030"
    // followed by a line feed.
    static std::string FormatCommandTime(std::int32_t seconds);

private:
    void RecordSetCommand(std::uint16_t commandId, const nvlstatus::ControlParams& params,
                          const nvldata::CRecordSet& recordSet);
    void RecordCommand(std::uint16_t commandId, const nvlstatus::ControlParams& params,
                       const nvldata::CRecordSet& recordSet, const nvldata::CRecord& record);
    void ConnectionCommand(const HierarchyItemID& path);
    void StateCommand(std::uint16_t controlId, std::uint16_t commandId,
                      const HierarchyItemID& path);
    nvlstatus::CStatusDataItem* FindItem(const HierarchyItemID& path) const;

    nvlstatus::CStatusManager* m_statusManager;
    // By status item index; the handler names no connections, so every entry is empty.
    std::map<std::uint64_t, std::unique_ptr<std::string>> m_connections;
};

}  // namespace looptest
