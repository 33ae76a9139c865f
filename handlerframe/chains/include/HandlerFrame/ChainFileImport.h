#pragma once

// Chain import files: a record set can take its records from a comma-separated file in the
// handler's chain import folder, one record a line (name in the "NamesColumn" column, values
// for the fields REC_ID_1, REC_ID_2, ... in the other columns, in order).
//
// nvlhand::impl::CChainFileImportManager holds the handler-wide settings (on/off, folder) and
// the folder watch; one nvlhand::impl::CChainFileImport is attached to each importing record
// set and reads its file at start, when its modification time moves forward (seen through the
// folder watch, or by polling every "PollPeriod" ticks), and on request. It creates the named
// records, writes changed values, numbers the records in file order and removes the records
// the file no longer names. A file that cannot be opened is retried at every tick (warned
// about on every fourth failure). File names never leave the configured folder.
//
// When the folder watch cannot be created, imports that react to file changes check their
// file's time on every tick instead.
//
// Ownership: the manager owns its folder watch; imports live as local data of their record
// sets, import data of each record as local data of the record. Threads: the handler's
// event-loop thread (timer ticks, folder events and configuration changes all arrive there).

#include <Brantel/BTLKernelObject.h>
#include <HandlerFrame/ChainConfig.h>
#include <PlexaroCore/LocalData.h>

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace btl {
class BTLEventManager;
class BTLDirectoryChangeNotifier;
}  // namespace btl
namespace nvldata {
class CData;
class CHandler;
class CRecord;
class CRecordSet;
}  // namespace nvldata
namespace nvlcfg {
class CHandler;
class CRecordSet;
}  // namespace nvlcfg

namespace nvlhand::impl {

class CChainFileImport;

// The handler-level settings ("chainimport").
struct ChainDirImportSettings {
    bool enabled = false;
    std::string directory;
};

// The record-set settings ("chainfileimport").
struct ChainFileImportSettings {
    bool enabled = false;
    std::string file;
    bool updateOnFileChange = true;
    std::int32_t pollPeriod = 0;
    bool ignoreFirstRow = false;
    std::int32_t namesColumn = 1;
};

class CChainFileImportManager : public btl::IBTLEventManagerSink {
public:
    // `evtMgr` may be null (no folder watch; imports then check their files on every tick).
    CChainFileImportManager(IChainHost& host, btl::BTLEventManager* evtMgr);
    virtual ~CChainFileImportManager();
    CChainFileImportManager(const CChainFileImportManager&) = delete;
    CChainFileImportManager& operator=(const CChainFileImportManager&) = delete;

    // The handler's "ChainImport" property changed (read from `handler`).
    void Reconfigure(const nvlcfg::CHandler& handler);
    void Reconfigure(const ChainDirImportSettings& settings);
    // A record set's "ChainFileImport" property changed.
    void ReconfigureRecordSet(nvldata::CHandler& dataHandler, const nvlcfg::CRecordSet& recordSet);
    // The same with the settings text ("chainfileimport" XML; empty: not set).
    void ReconfigureRecordSet(nvldata::CRecordSet& recordSet, const std::string& settingsXml);
    void OnTimer();
    bool OnObjectSignalled(const btl::IBTLKernelObject* object) override;
    bool OnObjectAbandoned(const btl::IBTLKernelObject* object) override { return true; }
    void ReParseChainFile(nvldata::CRecordSet& recordSet);
    void FieldIdsModified(nvldata::CRecordSet& recordSet);

    void RegisterFileWatcher(CChainFileImport& import);
    void RegisterTimer(CChainFileImport& import);
    void DeregisterFileImport(CChainFileImport& import);
    // An import is being destroyed.
    void ForgetImport(CChainFileImport& import);
    void OpenTransaction();
    void CloseTransaction();

    void GetChainConfig(nvldata::CRecordSet& recordSet, ChainConfig& config);
    std::string DecorateRecordName(const std::string& name, nvldata::CRecordSet& recordSet);
    static constexpr std::uint64_t GetTargetLayer() { return IChainHost::GetInputLayer(); }
    const std::string& GetDirectory() const { return m_settings.directory; }
    bool HasWorkingDirWatcher() const;
    const btl::BTLDirectoryChangeNotifier* GetDirWatcher() const { return m_watcher.get(); }
    std::uint64_t GetRecordDataId() const { return m_recordSlot; }
    static std::uint64_t GetChainFileImportLocalDataId();
    CChainFileImport* GetImport(const nvldata::CRecordSet& recordSet) const;
    void DropDirWatcher();

private:
    IChainHost& m_host;
    nvldata::CData& m_data;
    btl::BTLEventManager* m_evtMgr;
    ChainDirImportSettings m_settings;
    std::unique_ptr<btl::BTLDirectoryChangeNotifier> m_watcher;
    std::uint64_t m_recordSetSlot;
    std::uint64_t m_recordSlot;
    std::list<CChainFileImport*> m_watchers;
    std::list<CChainFileImport*> m_timers;
    std::set<CChainFileImport*> m_all;
    bool m_xactOpen = false;
};

class CChainFileImport : public nvlcmn::ILocalData {
public:
    CChainFileImport(CChainFileImportManager& manager, nvldata::CRecordSet& recordSet);
    ~CChainFileImport() override;
    CChainFileImport(const CChainFileImport&) = delete;
    CChainFileImport& operator=(const CChainFileImport&) = delete;

    void Load(const ChainFileImportSettings& settings);
    void Initialise();
    void OnTimer();
    void CheckFile();
    void ReParseChainFile() { m_reread = true; }
    void MarkFieldIdsDirty() { m_columnMapDirty = true; }
    void BuildFieldIds();
    // The field fed by value column `column`, or all ones when none.
    std::uint64_t GetFieldId(std::uint64_t column) const;
    const std::string& GetFilename() const { return m_fileName; }
    const std::vector<nvldata::CRecord*>& GetOrderRecords() const { return m_order; }
    const ChainFileImportSettings& GetSettings() const { return m_settings; }
    nvldata::CRecordSet& GetRecordSet() const { return m_recordSet; }

    // Splits one line at commas outside double quotes; quotes are dropped, fields trimmed.
    static std::vector<std::string> ParseCSVLine(const std::string& line);

private:
    bool ParseChainImportFile();
    void UpdateRecord(nvldata::CRecord& record, const std::vector<std::string>& values);
    void PopulatePositionFields();
    void Start();
    void DoSnapshotTidy(bool removeAll);
    void OnFileChange();
    void SetFileRetry();
    void ClearFileRetry();
    bool ReadFileTime(std::int64_t& seconds) const;
    // Folder + "/" + file, or empty when the name would leave the folder.
    std::string FullPath() const;

    ChainFileImportSettings m_settings;
    std::string m_fileName;
    std::int32_t m_pollCountdown = 0;
    std::int64_t m_lastFileTime = 0;
    bool m_retryPending = false;
    bool m_columnMapDirty = true;
    bool m_startPending = false;
    std::map<std::uint64_t, std::uint64_t> m_columnMap;
    std::int32_t m_retryCount = 0;
    bool m_enabledInUse = false;
    std::vector<nvldata::CRecord*> m_order;
    CChainFileImportManager& m_manager;
    nvldata::CRecordSet& m_recordSet;
    bool m_reread = false;
};

// What an imported record remembers of its last line.
class CChainFileImportRec : public nvlcmn::ILocalData {
public:
    CChainFileImportRec() = default;
    CChainFileImportRec(const CChainFileImportRec&) = delete;
    CChainFileImportRec& operator=(const CChainFileImportRec&) = delete;

    std::vector<std::string> values;
    bool seen = false;
};

}  // namespace nvlhand::impl
