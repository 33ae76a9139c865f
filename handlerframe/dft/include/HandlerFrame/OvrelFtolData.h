#pragma once

// The data side of the data fault-tolerance manager (FtolManager.h). On the active handler it
// turns the handler's data model into messages for the backup: an image of the whole handler,
// of a record set or of a record; the schema changes of dynamic record sets at the end of each
// data transaction; and, one record per call, the field values that changed since they were
// last sent (two update trackers, input layer and raw layer, merge repeated changes). On the
// backup it replays what arrives onto the backup's model and, when asked to track the schema
// always, asks for images of record sets and records that appear there.
//
// Failures: a replay failure on the backup is a message line and is not retried; an image of
// a record set or record that does not exist throws nvlcmn::CNotFoundException to the manager.
// Threads: the handler's event-manager thread only.

#include <HandlerFrame/DataChangeListeners.h>
#include <PlexaroCore/DataChange.h>
#include <PlexaroCore/DataXact.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace nvldata::utils {
class CUpdateTracker;
}

namespace ovrel {

class IFtolHost;

// What the data side asks of its manager.
class IOvrelFtolDataSink {
public:
    virtual void SendDataXact(std::int32_t type, nvldata::CDataXact& xact) = 0;
    virtual void RequestImage(const std::string& recordSet, const std::string& record) = 0;
    virtual void OnXactComplete() = 0;

protected:
    ~IOvrelFtolDataSink() = default;
};

// Writes nested begin/end operations into a transaction, opening only what changed since the
// last item (handler and record sets by name).
class CFtolXactPosition {
public:
    explicit CFtolXactPosition(nvldata::CDataXact& xact) : m_xact(xact) {}
    void Clear();
    void Handler(const std::string& handler);
    void RecordSet(const std::string& handler, const std::string& recordSet);
    // Opens a record or field definition of the current record set, as an add or an edit.
    void Item(const std::string& handler, const std::string& recordSet,
              nvldata::CDataXact::Entity entity, const std::string& name, bool add);
    void CloseItem();
    void Close();
    nvldata::CDataXact& Xact() { return m_xact; }

private:
    nvldata::CDataXact& m_xact;
    std::string m_handler;
    std::string m_recordSet;
    nvldata::CDataXact::Entity m_eItem = nvldata::CDataXact::ent_Data;
    std::string m_item;
    bool m_bHandler = false;
    bool m_bRecordSet = false;
};

class COvrelFtolData : public nvlhand::CDataXactListener, public nvlhand::CDataSchemaListener {
public:
    COvrelFtolData(IFtolHost& host, IOvrelFtolDataSink& manager, bool trackSchemaAlways);
    ~COvrelFtolData();
    COvrelFtolData(const COvrelFtolData&) = delete;
    COvrelFtolData& operator=(const COvrelFtolData&) = delete;

    void StartTracking();
    void StopTracking();
    bool IsTracking() const { return m_pInputTracker != nullptr; }

    void SendInitialImage();
    // An empty record name: the image of the whole record set.
    void SendImage(const std::string& recordSet, const std::string& record);
    // Sends the changes of one tracked record; false when nothing was waiting.
    bool SendNextUpdate();
    void ApplyPartnerData(std::int32_t type, nvldata::CDataXact& xact);

    void OnXactBegin(const nvldata::CData&) override;
    void OnXactEnded(const nvldata::CData& data) override;

    void OnHandlerRename(const nvldata::CHandler&, const std::string&) override;
    void OnRecordSetEdit(const nvldata::CHandler&, const nvldata::CRecordSet& recordSet,
                         nvldata::CRecordSet::PropIds id) override;
    void OnRecordSetRemove(const nvldata::CHandler&, const nvldata::CRecordSet& recordSet) override;
    void OnRecordSetRename(const nvldata::CHandler&, const nvldata::CRecordSet&,
                           const std::string&) override;
    void OnRecordAdd(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                     nvldata::CRecord& record) override;
    void OnRecordRemove(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                        nvldata::CRecord& record) override;
    void OnRecordRename(const nvldata::CHandler&, const nvldata::CRecordSet&,
                        const nvldata::CRecord&, const std::string&) override;
    void OnRecordEdit(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                      const nvldata::CRecord& record, nvldata::CRecord::PropIds id) override;
    void OnFieldDefAdd(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                       const nvldata::CFieldDef& fieldDef) override;
    void OnFieldDefEdit(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                        const nvldata::CFieldDef& fieldDef,
                        nvldata::CFieldDef::PropIds id) override;
    void OnFieldDefRemove(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                          const nvldata::CFieldDef& fieldDef) override;
    void OnFieldDefRename(const nvldata::CHandler&, const nvldata::CRecordSet&,
                          const nvldata::CFieldDef&, const std::string&) override;

private:
    bool IsOwnHandler(const nvldata::CHandler& handler) const;
    bool Active(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet) const;
    bool Backup(const nvldata::CHandler& handler) const;
    void Listen(bool on);
    void WriteImage(std::int32_t enumType, const std::string& recordSet, const std::string& record);
    void SendImageXact();

    IFtolHost& m_host;
    IOvrelFtolDataSink& m_manager;
    nvldata::CData& m_data;
    nvldata::CDataXact m_recorderXact;
    CFtolXactPosition m_recorder;
    std::unique_ptr<nvldata::utils::CUpdateTracker> m_pInputTracker;
    std::unique_ptr<nvldata::utils::CUpdateTracker> m_pRawTracker;
    nvldata::CDataXact m_imageXact;
    bool m_bTrackSchemaAlways;
    bool m_bListening = false;
    std::set<const nvldata::CRecordSet*> m_recordSetsToRequest;
    std::set<const nvldata::CRecord*> m_recordsToRequest;
};

}  // namespace ovrel
