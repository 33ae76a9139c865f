#pragma once
// nvlhand::ihpersist::CInputHandlerPersistTable: the persistence file of one record set, mapped
// into memory and changed in place. Rows are handed to records, entries and columns to field
// definitions; every field value change is written into its column; checksums are computed at
// once or later within a time budget; rows widen and multiply as the record set grows; a
// column grows before a longer value is stored, so no value is ever stored cut.
//
// The table is a local data item of its record set (the record set owns it). It runs on the
// handler's event thread only. Pointers into the file are valid until the next widening, row
// allocation or column growth; the host hears of those through its reallocation notices.
//
// A file that cannot be trusted is purged: archived as "<name>_CORRUPT_<d-m-y_h-m-s>.zip"
// beside it, then deleted. After a purge that continues the table has no file and every later
// operation does nothing. A mapped-file error (such as a full disk while growing) is thrown as
// btl::BTLMemoryMappedFileException.
#include <PlexaroCore/LocalData.h>
#include <PlexaroCore/PostUser.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "HandlerFrame/InputPersistHost.h"

namespace btl {
class BTLMemoryMappedFile;
}
namespace nvldata {
class CValue;
class CRecord;
}  // namespace nvldata

namespace nvlhand::ihpersist {

struct STableSettings {
    std::uint32_t rowSizeStep = 1024;                 // P: rows widen by this many bytes
    std::uint32_t initialRows = 2;                    // first row count of the growth rule
    double scaleFactor = 2.0;                         // growth factor above the threshold
    std::uint64_t scaleThresholdBytes = 2500 * 1024;  // below it the row count doubles
};

// Where the driver keeps a record's row offset and a field definition's entry offset (custom
// local data slots of 8 bytes).
struct SPersistSlots {
    std::uint64_t record = 0;
    std::uint64_t fieldDef = 0;
};

class CInputHandlerPersistTable : public nvlcmn::ILocalData {
public:
    enum EState : int {
        eNone = 0,
        eToBeCreated = 1,
        eCreated = 2,
        eOpened = 3,
        eLoadingRows = 4,
        eLoaded = 5,
        eReady = 6,
        eConsolidating = 7,
    };
    struct SStoredValue {
        std::string text;
        std::int32_t hint = 64;
        nvldata::CPostUser postUser;
    };

    CInputHandlerPersistTable(IInputPersistHost& host, nvldata::CRecordSet& recordSet,
                              SPersistSlots slots, const STableSettings& settings);
    // Computes pending checksums, flushes and closes the file.
    ~CInputHandlerPersistTable() override;
    CInputHandlerPersistTable(const CInputHandlerPersistTable&) = delete;
    CInputHandlerPersistTable& operator=(const CInputHandlerPersistTable&) = delete;

    // Life: PrepareCreate or Open, then Initialise, then Complete (state 6, ready).
    void PrepareCreate(const std::string& path);
    void Open(const std::string& path);
    void Initialise();
    void Complete(std::uint64_t layer);
    // Carries the handler blobs and the rows of records not in the data model over from the
    // old table of the same record set (consolidation). Offsets are the old table's.
    void CopyFrom(CInputHandlerPersistTable& old,
                  const std::map<std::string, std::uint64_t>& oldRows,
                  const std::map<std::string, std::uint64_t>& oldEntries);
    // Shows the handler every record blob of this file as written, before an upgrade to
    // `newVersion` copies or converts them; `rows` are the rows of the records the model holds
    // (name -> row, 0: none).
    void PreflightRecordBlobs(const std::map<std::string, std::uint64_t>& rows,
                              std::uint16_t newVersion, std::uint16_t oldVersion);

    // Consolidation: flushes and closes the file, renames it to `newPath` (an old file there is
    // removed) and maps it again there. False, with an error line, when it is not mapped after.
    bool MoveFileTo(const std::string& newPath);

    EState GetState() const { return m_state; }
    bool HasFile() const { return m_file != nullptr; }
    const std::string& GetPath() const { return m_path; }
    std::uint16_t GetFileDataVersion() const;
    std::uint16_t GetTableSchema() const;

    // Values.
    void StoreFieldValue(const nvldata::CValue& value, nvldata::CRecord& record,
                         const nvldata::CFieldDef& def);
    SStoredValue ReadFieldValue(nvldata::CRecord& record, const nvldata::CFieldDef& def);
    void LoadRecordValues(nvldata::CRecord& record, std::uint64_t layer,
                          const std::set<std::uint64_t>& skippedEntries);

    // Rows.
    bool AttachRow(nvldata::CRecord& record);
    std::uint64_t GetRowOffset(nvldata::CRecord& record, bool allocate);
    void OnRecordRemoved(nvldata::CRecord& record);

    // Field definitions.
    void AddFieldDefinition(const nvldata::CFieldDef& def, bool clearFieldBlobs);
    void RemoveFieldDefinition(const nvldata::CFieldDef& def, bool clearData);
    void ResizeColumn(const nvldata::CFieldDef& def);

    // Checksums and flushing.
    void UpdateHeaderChecksum();
    void UpdateRowChecksum(nvldata::CRecord& record);
    void SetDelayedChecksums(std::int32_t budgetMs);
    void ClearDelayedChecksums();
    void ChecksumPendingRows(std::int32_t budgetMs);
    std::size_t GetPendingChecksumCount() const { return m_pending.size(); }
    void Flush();

    // Handler blobs: pointers into the file, or null when the blob size is 0.
    unsigned char* GetRecordBlob(nvldata::CRecord& record);
    unsigned char* GetFieldDefBlob(const nvldata::CFieldDef& def);
    unsigned char* GetFieldBlob(nvldata::CRecord& record, const nvldata::CFieldDef& def);

    // Timer work: scheduled storage increases reach the field definitions, then pending
    // checksums within the budget.
    void ApplyStorageIncreases();
    void ConsolidateUtf8Storage();
    void DoTimerWork();

    void PurgeCorruptFile(bool continueAfterPurge);

    // Offsets kept in the data model's local data slots.
    std::uint64_t GetRecordRow(const nvldata::CRecord& record) const;
    void SetRecordRow(const nvldata::CRecord& record, std::uint64_t offset) const;
    std::uint64_t GetEntry(const nvldata::CFieldDef& def) const;
    void SetEntry(const nvldata::CFieldDef& def, std::uint64_t offset) const;

    // Geometry (exposed for tests and the consolidation copy).
    std::uint32_t GetRowWidth() const { return m_width; }
    std::uint32_t GetRowCount() const;
    std::uint32_t GetUsedRows() const;
    std::uint32_t GetUsedBytes() const;
    std::uint32_t RowCountFor(std::uint64_t needed) const;
    std::uint32_t GetBlobSizeRecord() const { return m_B; }
    std::uint32_t GetBlobSizeFieldDef() const { return m_D; }
    std::uint32_t GetBlobSizeField() const { return m_F; }

private:
    struct SEntry {
        std::uint64_t offset = 0;
        std::uint32_t nameArea = 0;
        std::string name;
        std::uint32_t column = 0;
        std::uint32_t size = 0;
    };

    unsigned char* Base() const { return m_base; }
    void Mapped();  // after every change of the mapping
    std::uint64_t FileSize() const;
    std::uint32_t Rd32(std::uint64_t offset) const;
    void Wr32(std::uint64_t offset, std::uint32_t value);
    bool ReadHeader32(std::uint32_t offset, std::uint32_t& out, const char* errorText);
    bool ReadEntry(std::uint64_t offset, SEntry& out);
    std::uint32_t SchemaOverhead() const;
    std::int32_t StorageSizeOf(const nvldata::CFieldDef& def) const;  // -1: none
    std::uint32_t RowNameArea(std::uint64_t row) const { return Rd32(row + 4); }
    std::string RowName(std::uint64_t row) const;
    std::uint64_t ColumnStart(std::uint64_t row, std::uint32_t column) const {
        return row + 8 + RowNameArea(row) + m_B + column;
    }
    void ChecksumRowNow(std::uint64_t key);
    void TouchRow(std::uint64_t row);
    // `rows` and the unmatched rows by row offset (file order), the unused ones left out.
    std::map<std::uint64_t, std::string> NamedRows(
        const std::map<std::string, std::uint64_t>& rows) const;
    void ComputeAllPending();
    bool VerifyRow(std::uint64_t row);

    bool CheckIntroducer();
    bool UpgradePreIntroducerHeader();
    bool CreateFile();
    bool LoadDefinitions();
    void UpgradeColumnsToCurrentSchema(std::uint32_t oldSchema);
    void LoadRows();
    void RelayoutCustomData();

    std::uint64_t AllocateRow(const std::string& name, bool& grew);
    void FreeRow(std::uint64_t row);
    void AllocateMoreRows();
    void WidenRows();
    bool EnsureHeaderSpace(std::uint32_t nameArea);
    bool EnsureRowSpace(std::uint32_t columnSize);
    std::uint32_t AllocateColumn(std::uint32_t size);
    std::uint64_t AddEntry(const nvldata::CFieldDef& def, std::uint32_t size, bool& widened);
    void RemoveEntry(std::uint64_t entry, bool clearData, bool recycle);
    void ResizeEntry(std::uint64_t entry, const nvldata::CFieldDef& def, std::uint32_t newSize);
    bool LocateColumn(nvldata::CRecord& record, const nvldata::CFieldDef& def, bool allocate,
                      std::uint64_t& columnStart, std::uint32_t& size);
    void WriteColumn(std::uint64_t start, std::uint32_t size, const std::string& bytes,
                     std::int32_t hint, const nvldata::CPostUser& postUser);
    void LogUndefinedField(const std::string& field);
    void CloseFile();

    IInputPersistHost& m_host;
    nvldata::CRecordSet& m_recordSet;
    SPersistSlots m_slots;
    STableSettings m_settings;
    std::unique_ptr<btl::BTLMemoryMappedFile> m_file;
    unsigned char* m_base = nullptr;  // the whole file, mapped
    std::string m_path;
    EState m_state = eNone;
    std::uint32_t m_width = 0;  // cached row width of the open file

    std::deque<std::uint64_t> m_vacantRows;
    std::vector<std::uint64_t> m_vacantEntries;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_vacantColumns;
    std::map<std::string, std::uint64_t> m_unmatchedRows;
    std::set<std::uint64_t> m_newEntries;
    std::set<std::uint64_t> m_newRows;
    std::uint32_t m_maxNameArea = 0;
    std::uint32_t m_nextColumn = 0;
    std::uint32_t m_B = 0, m_D = 0, m_F = 0;

    bool m_delayed = false;
    std::int32_t m_budgetMs = 100;
    std::set<std::uint64_t> m_pending;
    std::map<std::string, std::int32_t> m_scheduledStorage;

    // "undefined fields" throttle: ten lines, then silence for ten minutes.
    std::uint32_t m_undefinedLogged = 0;
    std::int64_t m_undefinedQuietUntil = 0;
};

}  // namespace nvlhand::ihpersist
