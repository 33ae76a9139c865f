#pragma once
// nvlhand::ihpersist::CInputHandlerPersist: the input persistence driver of a handler. It
// listens to the handler's data model: every record set gets a table (its own file,
// "<cache>/<handler>/<record set>.nvlpersist"), every field value change of the persisted layer
// is written into the file as it happens, records and field definitions that come and go get
// and release rows and columns, and at start-up the stored values are loaded back.
//
// The handler base creates it (host = the handler), sets the checksum timeout, calls
// StartPersistence, then FinaliseInputHandlerPersistence once the initial configuration is
// applied, and DoTimerWork from its periodic timer while running. Everything runs on the
// handler's event thread; nothing is locked. Mapped-file errors are logged with the record set
// name; the data model change itself stands.
#include <HandlerFrame/DataChangeListeners.h>
#include <PlexaroCore/DataChange.h>

#include <cstdint>
#include <string>

#include "HandlerFrame/InputHandlerPersistTable.h"
#include "HandlerFrame/InputPersistHost.h"

namespace nvlhand::ihpersist {

class CInputHandlerPersist : public CDataXactListener,
                             public CDataSchemaListener,
                             public nvldata::IDataChangeValues,
                             public IHandlerPersistence {
public:
    // Registers the three local data slots with the host's data model.
    CInputHandlerPersist(IInputPersistHost& host, std::uint32_t rowSizeStep,
                         std::uint32_t initialRows, double scaleFactor,
                         std::uint64_t scaleThresholdKB);
    // Stops without deleting files.
    virtual ~CInputHandlerPersist();
    CInputHandlerPersist(const CInputHandlerPersist&) = delete;
    CInputHandlerPersist& operator=(const CInputHandlerPersist&) = delete;

    // 0: checksums are computed at every change instead of on the timer.
    void SetChecksumTimeout(std::uint32_t ms) { m_checksumTimeoutMs = ms; }
    void StartPersistence(bool recreateFiles);
    void StopPersistence(bool deleteFiles);

    void OpenRecordSet(nvldata::CRecordSet& recordSet, bool recreate);
    void CloseRecordSet(nvldata::CRecordSet& recordSet, bool deleteFile);
    void FinaliseRecordSetPersistence(nvldata::CRecordSet& recordSet);
    void FinaliseInputHandlerPersistence();
    void ConsolidateTable(nvldata::CRecordSet& recordSet, bool consolidateUtf8Storage);

    unsigned char* GetRecordPersistData(const nvldata::CRecordSet& recordSet,
                                        const nvldata::CRecord& record);
    unsigned char* GetFieldDefPersistData(const nvldata::CRecordSet& recordSet,
                                          const nvldata::CFieldDef& fieldDef);
    unsigned char* GetFieldPersistData(const nvldata::CRecordSet& recordSet,
                                       const nvldata::CRecord& record,
                                       const nvldata::CFieldDef& fieldDef);
    void FlushPersistentData(const nvldata::CRecordSet& recordSet) override;
    void UpdateRecordSetPersistChecksum(const nvldata::CRecordSet& recordSet);
    void UpdateRecordPersistChecksum(const nvldata::CRecordSet& recordSet,
                                     const nvldata::CRecord& record) override;
    void DoTimerWork();

    // The record set's table, or null.
    CInputHandlerPersistTable* GetTable(const nvldata::CRecordSet& recordSet) const;
    // "<cache>/<safe handler name>", and the file of a record set in it (created on demand;
    // empty when the folder cannot be made or the path is too long).
    std::string GetPersistenceDirectory() const;
    std::string GetPersistenceFilePath(const nvldata::CRecordSet& recordSet) const;
    // The checksum budget of each table: the timeout shared by the record sets, at least 2 ms.
    std::int32_t GetPerRecordSetBudgetMs() const;
    bool IsStartupPhase() const { return m_startup; }

    // Data model notifications.
    void OnRecordSetAdd(const nvldata::CHandler& handler,
                        const nvldata::CRecordSet& recordSet) override;
    void OnRecordSetRemove(const nvldata::CHandler& handler,
                           const nvldata::CRecordSet& recordSet) override;
    void OnRecordAdd(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                     nvldata::CRecord& record) override;
    void OnRecordRemove(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                        nvldata::CRecord& record) override;
    void OnFieldDefEdit(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                        const nvldata::CFieldDef& fieldDef,
                        nvldata::CFieldDef::PropIds id) override;
    void OnFieldDefRemove(const nvldata::CHandler& handler, const nvldata::CRecordSet& recordSet,
                          const nvldata::CFieldDef& fieldDef) override;
    void OnFieldUpdate(const nvldata::CRecordSet& recordSet, nvldata::CRecord& record,
                       const nvldata::CFieldDef& fieldDef, const nvldata::CField& field,
                       std::uint64_t layer) override;

private:
    CInputHandlerPersistTable* Ready(const nvldata::CRecordSet& recordSet) const;
    std::unique_ptr<CInputHandlerPersistTable> NewTable(nvldata::CRecordSet& recordSet) const;
    template <class F>
    void ForEachRecordSet(F&& visit);

    IInputPersistHost* m_host;
    STableSettings m_settings;
    std::uint64_t m_recordSetSlot = 0;
    SPersistSlots m_slots;
    bool m_startup = true;
    bool m_recreate = false;
    bool m_listening = false;
    std::uint32_t m_checksumTimeoutMs = 100;
    std::uint64_t m_layer = 1;
};

}  // namespace nvlhand::ihpersist
