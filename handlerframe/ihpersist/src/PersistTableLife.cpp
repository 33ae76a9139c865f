// Creating, opening, upgrading, loading and completing a persistence table, and the copy that
// consolidation makes from an old table.
#include <Brantel/BTLChecksum.h>
#include <Brantel/BTLLogging.h>
#include <Brantel/BTLMemoryMappedFile.h>
#include <PlexaroCore/DataModel.h>
#include <PlexaroCore/DataXactInfo.h>
#include <PlexaroCore/Value.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "HandlerFrame/InputHandlerPersistTable.h"
#include "HandlerFrame/PersistFileFormat.h"

namespace nvlhand::ihpersist {

using namespace format;

namespace {
bool PropTrue(const nvldata::CRecordSet::PropertySet& props, std::uint32_t id) {
    return !props.IsNull(id) && props.GetBool(id);
}
}  // namespace

void CInputHandlerPersistTable::PrepareCreate(const std::string& path) {
    m_path = path;
    btl::LogInfo("Creating handler persistence file [%s] for record set [%s].", path.c_str(),
                 m_recordSet.GetName().c_str());
    m_vacantRows.clear();
    m_vacantEntries.clear();
    m_vacantColumns.clear();
    m_maxNameArea = 0;
    m_nextColumn = 0;
    m_state = eToBeCreated;
}

void CInputHandlerPersistTable::Open(const std::string& path) {
    m_path = path;
    btl::LogInfo("Opening handler persistence file [%s] for record set [%s].", path.c_str(),
                 m_recordSet.GetName().c_str());
    m_vacantRows.clear();
    m_vacantEntries.clear();
    m_vacantColumns.clear();
    m_maxNameArea = 0;
    m_nextColumn = 0;
    m_state = eNone;
    const btl::HANDLE handle = btl::BTLMemoryMappedFile::OpenFileForWrite(path.c_str());
    if (handle == btl::kInvalidHandle) {
        btl::LogErr("Could not open input handler persistence backing file [%s]", path.c_str());
        return;
    }
    try {
        m_file = std::make_unique<btl::BTLMemoryMappedFile>(handle, true, path);
    } catch (const btl::BTLMemoryMappedFileException& e) {
        // An empty file (a crash while it was being created) holds nothing to keep.
        btl::LogErr(
            "Data header has been corrupted in persistence file [%s]. File will be "
            "re-initialised. %s",
            path.c_str(), e.what());
        return;
    }
    Mapped();
    if (!CheckIntroducer()) {
        if (m_file) {
            btl::LogErr(
                "Data header has been corrupted in persistence file [%s]. File will be "
                "re-initialised.",
                path.c_str());
            PurgeCorruptFile(true);
        }
        return;
    }
    std::uint32_t width = 0, used = 0;
    if (!ReadHeader32(kHdrWidth, width,
                      "Unable to obtain the file width from the persistence file header."))
        return;
    if (width < kHdrEntries || width > FileSize()) {
        btl::LogErr(
            "Checksum error in header of handler persistence file [%s]. File will be "
            "re-initialised.",
            path.c_str());
        PurgeCorruptFile(true);
        return;
    }
    m_width = width;
    std::uint32_t sum = 0;
    btl::Checksum(Base() + 8, width - 8, &sum);
    if (sum != Rd32(kHdrChecksum)) {
        btl::LogErr(
            "Checksum error in header of handler persistence file [%s]. File will be "
            "re-initialised.",
            path.c_str());
        PurgeCorruptFile(true);
        return;
    }
    std::uint32_t rows = 0, usedRows = 0;
    if (!ReadHeader32(kHdrUsedBytes, used,
                      "Unable to obtain the number of used bytes from the persistence file "
                      "header.") ||
        !ReadHeader32(kHdrRowCount, rows,
                      "Unable to obtain the number of rows in the persistence file.") ||
        !ReadHeader32(kHdrUsedRows, usedRows,
                      "Unable to obtain the number of used rows from the persistence file."))
        return;
    // Values a file of ours never holds: trusting them would read outside the file.
    if (used < kHdrEntries || used > width || rows == 0 ||
        static_cast<std::uint64_t>(rows) * width > FileSize() || usedRows == 0 || usedRows > rows) {
        btl::LogErr(
            "Data header has been corrupted in persistence file [%s]. File will be "
            "re-initialised.",
            path.c_str());
        PurgeCorruptFile(true);
        return;
    }
    const std::uint16_t fileVersion = GetFileDataVersion();
    const std::uint16_t current = m_host.GetCurrentPersistDataVersion(m_recordSet);
    if (fileVersion > current) {
        btl::LogErr(
            "Handler persistence file [%s] has a higher version [%d] than the latest "
            "supported [%d]. File will be re-initialised.",
            path.c_str(), fileVersion, current);
        PurgeCorruptFile(true);
        return;
    }
    m_state = eOpened;
}

bool CInputHandlerPersistTable::CheckIntroducer() {
    if (FileSize() >= kHdrEntries && Rd32(kHdrIntroducer) == kIntroducer) return true;
    if (FileSize() < 24) return false;
    // No introducer: either a file of an older schema or a damaged header.
    const std::uint32_t width = Rd32(4);
    if (width < 24 || width > FileSize()) return false;
    std::uint32_t sum = 0;
    btl::Checksum(Base() + 4, width - 4, &sum);
    if (sum != Rd32(0)) return false;
    std::uint16_t schema;
    std::memcpy(&schema, Base() + 22, 2);
    if (schema > 1) {
        btl::LogErr("Unable to verify persistence file introducer!");
        return false;
    }
    btl::LogInfo(
        "Detected persistence file created with an older schema [%u], attempting to "
        "upgrade.",
        static_cast<unsigned>(schema));
    return UpgradePreIntroducerHeader();
}

bool CInputHandlerPersistTable::UpgradePreIntroducerHeader() {
    const std::uint32_t width = Rd32(4);
    const std::uint32_t used = Rd32(8);
    if (width > FileSize()) {
        btl::LogErr(
            "Unable to upgrade persistence file as the size of the row [%u] appears to be "
            "greater than the allowed size for this persistence file [%u]. The persistence "
            "file will be discarded.",
            width, static_cast<unsigned>(FileSize()));
        return false;
    }
    if (used > width) {
        btl::LogErr(
            "Unable to upgrade persistence file as the size of the header section [%u] "
            "appears to exceed than the currently allowed maximum size for the header "
            "block [%u]. The persistence file will be discarded.",
            used, width);
        return false;
    }
    const std::uint32_t rows = Rd32(12);
    if (rows == 0 || static_cast<std::uint64_t>(rows) * width > FileSize()) {
        btl::LogErr(
            "Unable to upgrade persistence file as the persistence file appear to have "
            "been corrupted.");
        return false;
    }
    m_width = width;
    bool widened = false;
    if (used + 4 > width) {
        btl::LogDbg(
            "Widening rows due to extra space requirement in header row as part of schema "
            "upgrade. Currently the row size is [%u] bytes.",
            width);
        // Widening works on the current header positions: lend it the row count, with no
        // used rows, and put the older fields back afterwards.
        const std::uint32_t savedAt16 = Rd32(16), savedAt20 = Rd32(20), savedAt8 = Rd32(8);
        Wr32(16, rows);
        Wr32(20, 0);
        WidenRows();
        Wr32(16, savedAt16);
        Wr32(20, savedAt20);
        Wr32(8, savedAt8);
        Wr32(4, m_width);
        widened = true;
    }
    std::memmove(Base() + 4, Base(), used);
    Wr32(kHdrIntroducer, kIntroducer);
    Wr32(kHdrWidth, m_width);
    Wr32(kHdrUsedBytes, used + 4);
    ChecksumRowNow(kHeaderKey);
    if (widened) {
        const std::uint32_t usedRows = std::min(GetUsedRows(), rows);
        for (std::uint32_t i = 1; i < usedRows; ++i)
            ChecksumRowNow(static_cast<std::uint64_t>(i) * m_width);
    }
    btl::LogDbg("Found persistence file introducer.");
    return true;
}

bool CInputHandlerPersistTable::MoveFileTo(const std::string& newPath) {
    if (!m_file) return false;
    CloseFile();
    ::unlink(newPath.c_str());
    if (::rename(m_path.c_str(), newPath.c_str()) != 0) {
        btl::LogErr("Could not rename persistence file [%s] to [%s] because of an error [%s].",
                    m_path.c_str(), newPath.c_str(), std::strerror(errno));
        return false;
    }
    m_path = newPath;
    const btl::HANDLE handle = btl::BTLMemoryMappedFile::OpenFileForWrite(newPath.c_str());
    if (handle == btl::kInvalidHandle) {
        btl::LogErr("Could not open input handler persistence backing file [%s]", newPath.c_str());
        return false;
    }
    m_file = std::make_unique<btl::BTLMemoryMappedFile>(handle, true, newPath);
    Mapped();
    return true;
}

void CInputHandlerPersistTable::Initialise() {
    if (m_state == eToBeCreated) {
        if (CreateFile()) m_state = eCreated;
        return;
    }
    if (m_state != eOpened || !m_file) return;
    const std::uint16_t version = GetFileDataVersion();
    m_B = m_host.GetRecordPersistDataSize(m_recordSet, version);
    m_F = m_host.GetFieldPersistDataSize(m_recordSet, version);
    m_D = m_host.GetFieldDefPersistDataSize(m_recordSet, version);
    if (!LoadDefinitions() || !m_file) return;
    m_state = eLoadingRows;
    LoadRows();
    if (!m_file) return;
    if (GetFileDataVersion() < m_host.GetCurrentPersistDataVersion(m_recordSet))
        RelayoutCustomData();
    m_state = eLoaded;
}

bool CInputHandlerPersistTable::CreateFile() {
    const std::uint16_t version = m_host.GetCurrentPersistDataVersion(m_recordSet);
    m_B = m_host.GetRecordPersistDataSize(m_recordSet, version);
    m_F = m_host.GetFieldPersistDataSize(m_recordSet, version);
    m_D = m_host.GetFieldDefPersistDataSize(m_recordSet, version);
    std::uint64_t header = kHdrEntries;
    std::uint64_t row = 8 + 20 + m_B;
    const std::uint64_t count = m_recordSet.GetFieldDefCount();
    for (std::uint64_t fid = 0; fid < count; ++fid) {
        const nvldata::CFieldDef& def = m_recordSet.GetFieldDef(fid);
        SetEntry(def, 0);
        header += NameArea(def.GetName().size()) + 12 + m_D;
        const std::int32_t storage = StorageSizeOf(def);
        row += (storage < 0 ? 0 : storage + ColumnOverhead(kCurrentSchema)) + m_F;
    }
    m_recordSet.Records().ForEachItem([&](nvldata::CRecord& record) { SetRecordRow(record, 0); });
    const std::uint64_t P = m_settings.rowSizeStep;
    m_width = static_cast<std::uint32_t>((std::max(header, row) / P + 1) * P);
    const std::uint32_t rows = RowCountFor(m_recordSet.Records().GetCount());
    // A new file is made exclusively, after any file of that name was removed.
    ::unlink(m_path.c_str());
    const btl::HANDLE handle = btl::BTLMemoryMappedFile::CreateNewFileForWrite(m_path.c_str());
    if (handle == btl::kInvalidHandle) {
        btl::LogErr("Could not create input handler persistence backing file [%s]", m_path.c_str());
        return false;
    }
    m_file = std::make_unique<btl::BTLMemoryMappedFile>(handle, true, m_path,
                                                        static_cast<std::uint64_t>(rows) * m_width);
    Mapped();
    Wr32(kHdrIntroducer, kIntroducer);
    Wr32(kHdrWidth, m_width);
    Wr32(kHdrUsedBytes, kHdrEntries);
    Wr32(kHdrRowCount, rows);
    Wr32(kHdrUsedRows, 1);
    const std::uint16_t schema = kCurrentSchema;
    std::memcpy(Base() + kHdrDataVersion, &version, 2);
    std::memcpy(Base() + kHdrSchema, &schema, 2);
    ChecksumRowNow(kHeaderKey);
    for (std::uint64_t fid = 0; fid < m_recordSet.GetFieldDefCount() && m_file; ++fid)
        AddFieldDefinition(m_recordSet.GetFieldDef(fid), true);
    return m_file != nullptr;
}

bool CInputHandlerPersistTable::LoadDefinitions() {
    const std::uint32_t schema = GetTableSchema();
    const std::uint32_t oldOverhead = ColumnOverhead(schema);
    // Vacant columns: the holes between the columns in use.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    std::vector<std::uint64_t> unnamed;
    std::uint64_t columnsEnd = 0;
    SEntry e;
    for (std::uint64_t entry = kHdrEntries; entry < GetUsedBytes();
         entry += 12 + e.nameArea + m_D) {
        if (!ReadEntry(entry, e)) return false;
        if (e.nameArea == 0 || e.nameArea % 4 != 0) {
            btl::LogErr("The persistence field definition table appears to have come out of sync!");
            PurgeCorruptFile(true);
            return false;
        }
        // A column smaller than its trailer has no room for a value.
        if (e.size > m_width || static_cast<std::uint64_t>(e.column) + e.size + m_F > m_width ||
            ((!e.name.empty() || e.size != 0) && e.size < oldOverhead)) {
            btl::LogErr("A field in the persistence file [%s] has an invalid length [%u] !",
                        e.name.c_str(), e.size);
            PurgeCorruptFile(true);
            return false;
        }
        columnsEnd = std::max<std::uint64_t>(columnsEnd, e.column + e.size + m_F);
        if (e.column == 0 && e.size == 0) continue;
        if (e.name.empty() && schema < 2) {
            unnamed.push_back(entry);
            continue;
        }
        ranges.emplace_back(e.column, e.size + m_F);
    }
    // The rows are read and moved below before their checksums are checked: a row whose name
    // leaves no room for its blob and every column would be used past its end (past the
    // file's, for the last row). Such a row is cleared now, and the loading finds it vacant;
    // the longest name of the others is kept for every column added before then.
    for (std::uint32_t i = 1; i < GetUsedRows(); ++i) {
        const std::uint64_t row = static_cast<std::uint64_t>(i) * m_width;
        const std::uint32_t area = RowNameArea(row);
        if (8ull + area + m_B + columnsEnd <= m_width) {
            m_maxNameArea = std::max(m_maxNameArea, area);
            continue;
        }
        btl::LogErr(
            "Checksum error in row of handler persistence file for record "
            "[%s].\r\nRecord will not be reloaded.",
            RowName(row).c_str());
        std::memset(Base() + row, 0, m_width);
        TouchRow(row);
    }
    for (std::uint64_t entry : unnamed) RemoveEntry(entry, true, false);
    if (!m_file) return false;
    std::sort(ranges.begin(), ranges.end());
    std::uint32_t end = 0;
    for (const auto& [start, length] : ranges) {
        if (start > end && start - end > m_F) m_vacantColumns.emplace_back(end, start - end - m_F);
        end = std::max(end, start + length);
    }
    m_nextColumn = end;

    if (schema < kCurrentSchema) UpgradeColumnsToCurrentSchema(schema);
    if (!m_file) return false;

    const auto& rsProps = m_recordSet.Properties();
    const bool dynamicFields = PropTrue(rsProps, nvldata::CRecordSet::prop_DynamicFields);
    const std::uint32_t overhead = SchemaOverhead();
    std::vector<const nvldata::CFieldDef*> toResize;
    for (std::uint64_t fid = 0; fid < m_recordSet.GetFieldDefCount(); ++fid)
        SetEntry(m_recordSet.GetFieldDef(fid), 0);
    for (std::uint64_t entry = kHdrEntries; entry < GetUsedBytes();
         entry += 12 + e.nameArea + m_D) {
        if (!ReadEntry(entry, e)) return false;
        if (e.column != 0 || e.size != 0)
            m_nextColumn = std::max(m_nextColumn, e.column + e.size + m_F);
        if (e.name.empty()) {
            m_vacantEntries.push_back(entry);
            continue;
        }
        nvldata::CFieldDef* def = m_recordSet.FieldDefs().FindByName(e.name);
        if (def != nullptr) {
            SetEntry(*def, entry);
            const std::int32_t storage = StorageSizeOf(*def);
            if (storage < 0) continue;
            const std::uint32_t wanted = static_cast<std::uint32_t>(storage) + overhead;
            if (e.size > wanted) {
                def->Properties().SetInt(nvldata::CFieldDef::prop_Utf8StorageSize,
                                         static_cast<std::int32_t>(e.size - overhead), true);
            } else if (e.size < wanted) {
                toResize.push_back(def);
            }
        } else if (dynamicFields) {
            btl::LogInfo("Restoring dynamic field [%s] from persistent store.", e.name.c_str());
            nvldata::CFieldDef& added = m_recordSet.FieldDefs().Add(e.name);
            added.Properties().SetInt(nvldata::CFieldDef::prop_Utf8StorageSize,
                                      static_cast<std::int32_t>(e.size - overhead), true);
            SetEntry(added, entry);
        } else {
            btl::LogWarn("Field [%s] in persistent store not found: dropping.", e.name.c_str());
            RemoveEntry(entry, true, true);
            if (!m_file) return false;
        }
    }
    for (const nvldata::CFieldDef* def : toResize) {
        ResizeColumn(*def);
        if (!m_file) return false;
    }
    for (std::uint64_t fid = 0; fid < m_recordSet.GetFieldDefCount() && m_file; ++fid) {
        const nvldata::CFieldDef& def = m_recordSet.GetFieldDef(fid);
        if (GetEntry(def) != 0) continue;
        AddFieldDefinition(def, true);
        if (GetEntry(def) != 0) m_newEntries.insert(GetEntry(def));
    }
    return m_file != nullptr;
}

void CInputHandlerPersistTable::UpgradeColumnsToCurrentSchema(std::uint32_t oldSchema) {
    const std::uint32_t oldOverhead = ColumnOverhead(oldSchema);
    const std::uint32_t oldTrailer = ColumnTrailer(oldSchema);
    std::vector<std::uint64_t> entries;
    SEntry e;
    for (std::uint64_t entry = kHdrEntries; entry < GetUsedBytes();
         entry += 12 + e.nameArea + m_D) {
        if (!ReadEntry(entry, e)) return;
        if (!e.name.empty() && e.size >= oldOverhead) entries.push_back(entry);
    }
    for (std::uint64_t entry : entries) {
        if (!ReadEntry(entry, e)) return;
        const std::uint32_t storage = e.size - oldOverhead;
        const std::uint32_t newSize = storage + ColumnOverhead(kCurrentSchema);
        const std::uint32_t column = AllocateColumn(newSize);
        if (!m_file) return;
        const std::uint32_t used = GetUsedRows();
        for (std::uint32_t i = 1; i < used; ++i) {
            const std::uint64_t row = static_cast<std::uint64_t>(i) * m_width;
            if (RowNameArea(row) == 0) continue;
            const std::uint64_t from = ColumnStart(row, e.column);
            const std::uint64_t to = ColumnStart(row, column);
            const char* text = reinterpret_cast<const char*>(Base() + from);
            std::string value(text, strnlen(text, e.size - oldTrailer));
            if (value.size() > storage) value.resize(storage);
            std::int32_t hint = DeriveHint(value);
            if (oldSchema >= 1) {
                const auto stored = static_cast<std::int32_t>(Rd32(from + e.size - 4));
                if (stored == 1 || nvldata::CValue::IsValidHint(stored)) hint = stored;
            }
            std::vector<unsigned char> blob(Base() + from + e.size, Base() + from + e.size + m_F);
            std::memset(Base() + from, 0, e.size + m_F);
            WriteColumn(to, newSize, value, hint, nvldata::CPostUser());
            if (m_F) std::memcpy(Base() + to + newSize, blob.data(), m_F);
            TouchRow(row);
        }
        m_vacantColumns.emplace_back(e.column, e.size);
        Wr32(entry + 4 + e.nameArea, column);
        Wr32(entry + 8 + e.nameArea, newSize);
    }
    const std::uint16_t schema = kCurrentSchema;
    std::memcpy(Base() + kHdrSchema, &schema, 2);
    TouchRow(0);
    btl::LogInfo("Upgraded persistence file from version [%u] to [%u].", oldSchema,
                 static_cast<unsigned>(kCurrentSchema));
}

void CInputHandlerPersistTable::LoadRows() {
    const auto& rsProps = m_recordSet.Properties();
    const bool dynamicRecords = PropTrue(rsProps, nvldata::CRecordSet::prop_DynamicRecords) &&
                                !PropTrue(rsProps, nvldata::CRecordSet::prop_FrameworkRecords);
    m_recordSet.Records().ForEachItem([&](nvldata::CRecord& record) { SetRecordRow(record, 0); });
    const std::uint32_t used = GetUsedRows();
    for (std::uint32_t i = 1; i < used && m_file; ++i) {
        const std::uint64_t row = static_cast<std::uint64_t>(i) * m_width;
        const std::uint32_t area = RowNameArea(row);
        if (area > m_width - 8 || 8ull + area + m_B > m_width || !VerifyRow(row)) {
            btl::LogErr(
                "Checksum error in row of handler persistence file for record "
                "[%s].\r\nRecord will not be reloaded.",
                RowName(row).c_str());
            FreeRow(row);
            continue;
        }
        const std::string name = RowName(row);
        if (name.empty()) {
            m_vacantRows.push_back(row);
            continue;
        }
        m_maxNameArea = std::max(m_maxNameArea, area);
        nvldata::CRecord* record = m_recordSet.Records().FindByName(name);
        if (record == nullptr && dynamicRecords && m_host.IsInputHandler()) {
            btl::LogDbg("Restoring dynamic record [%s] from persistent store.", name.c_str());
            try {
                record = &m_recordSet.Records().Add(name);
            } catch (const std::exception&) {
                record = nullptr;
            }
            if (record == nullptr) {
                btl::LogWarn(
                    "Failed to restore dynamic record [%s] from persistent store, the "
                    "record count of record set [%s] may have exceeded the configured "
                    "maximum number of records.",
                    name.c_str(), m_recordSet.GetName().c_str());
            }
        }
        if (record != nullptr && GetRecordRow(*record) == 0)
            SetRecordRow(*record, row);
        else
            m_unmatchedRows[name] = row;
    }
}

void CInputHandlerPersistTable::RelayoutCustomData() {
    // Only the handler's private blobs change with its data version; with none of them the
    // relayout comes down to stamping the new version.
    const std::uint16_t current = m_host.GetCurrentPersistDataVersion(m_recordSet);
    const std::uint32_t B2 = m_host.GetRecordPersistDataSize(m_recordSet, current);
    const std::uint32_t F2 = m_host.GetFieldPersistDataSize(m_recordSet, current);
    const std::uint32_t D2 = m_host.GetFieldDefPersistDataSize(m_recordSet, current);
    if (B2 != m_B || F2 != m_F || D2 != m_D) {
        btl::LogErr(
            "Persistence file [%s] of record set [%s] needs its handler data re-laid out; "
            "it will be rebuilt.",
            m_path.c_str(), m_recordSet.GetName().c_str());
        return;  // left at the old version: the driver consolidates it into a new file
    }
    // The layout stays: the handler sees every record blob before and after the new version
    // is stamped, and converts it in place.
    const std::uint16_t found = GetFileDataVersion();
    std::map<std::string, std::uint64_t> rows;
    m_recordSet.Records().ForEachItem(
        [&](nvldata::CRecord& record) { rows[record.GetName()] = GetRecordRow(record); });
    PreflightRecordBlobs(rows, current, found);
    std::memcpy(Base() + kHdrDataVersion, &current, 2);
    TouchRow(0);
    if (m_B == 0) return;
    for (const auto& [row, name] : NamedRows(rows)) {
        m_host.UpgradeRecordBlob(m_recordSet, name, Base() + row + 8 + RowNameArea(row), m_B,
                                 current, found);
        TouchRow(row);
    }
}

void CInputHandlerPersistTable::Complete(std::uint64_t layer) {
    if (m_state == eToBeCreated || m_state == eOpened) Initialise();
    if (!m_file) return;
    nvldata::CScopedDataXact xact(m_host.GetPersistDataModel(),
                                  nvldata::CDataXactInfo::type_DataUpdate);
    if (m_state == eCreated) {
        m_recordSet.Records().ForEachItem([&](nvldata::CRecord& record) {
            if (!m_file) return;
            AttachRow(record);
            for (std::uint64_t fid = 0; fid < m_recordSet.GetFieldDefCount() && m_file; ++fid) {
                const nvldata::CFieldDef& def = m_recordSet.GetFieldDef(fid);
                StoreFieldValue(record.GetField(def).GetValue(layer), record, def);
                if (unsigned char* blob = GetFieldBlob(record, def)) std::memset(blob, 0, m_F);
            }
        });
        if (!m_file) return;
        btl::LogInfo("Finished creating handler persistence file [%s] for record set [%s].",
                     m_path.c_str(), m_recordSet.GetName().c_str());
        m_state = eReady;
        return;
    }
    if (m_state != eLoaded) return;
    const auto& rsProps = m_recordSet.Properties();
    if (!PropTrue(rsProps, nvldata::CRecordSet::prop_DynamicRecords) &&
        !PropTrue(rsProps, nvldata::CRecordSet::prop_FrameworkRecords)) {
        m_recordSet.Records().ForEachItem([&](nvldata::CRecord& record) {
            if (!m_file || GetRecordRow(record) != 0) return;
            if (AttachRow(record)) m_newRows.insert(GetRecordRow(record));
        });
        for (const auto& [name, row] : m_unmatchedRows) FreeRow(row);
        m_unmatchedRows.clear();
    }
    m_recordSet.Records().ForEachItem([&](nvldata::CRecord& record) {
        const std::uint64_t row = GetRecordRow(record);
        if (!m_file || row == 0 || m_newRows.count(row) != 0) return;
        LoadRecordValues(record, layer, m_newEntries);
    });
    m_newEntries.clear();
    m_newRows.clear();
    if (!m_file) return;
    std::uint64_t vacantColumnSpace = 0;
    SEntry e;
    for (std::uint64_t entry : m_vacantEntries) {
        if (ReadEntry(entry, e)) vacantColumnSpace += e.size + m_F;
    }
    const std::uint64_t vacantBytes =
        GetUsedRows() * vacantColumnSpace +
        (m_nextColumn > vacantColumnSpace ? m_nextColumn - vacantColumnSpace : 0) *
            m_vacantRows.size();
    btl::LogInfo(
        "Finished opening handler persistence file [%s] for record set [%s].\r\n%d KB "
        "vacant in %d rows and %d columns.",
        m_path.c_str(), m_recordSet.GetName().c_str(), static_cast<int>(vacantBytes / 1024),
        static_cast<int>(m_vacantRows.size()), static_cast<int>(vacantColumnSpace));
    m_state = eReady;
}

std::map<std::uint64_t, std::string> CInputHandlerPersistTable::NamedRows(
    const std::map<std::string, std::uint64_t>& rows) const {
    std::map<std::uint64_t, std::string> byRow;
    for (const auto& [name, row] : rows)
        if (row != 0) byRow.emplace(row, name);
    for (const auto& [name, row] : m_unmatchedRows) byRow.emplace(row, name);
    return byRow;
}

void CInputHandlerPersistTable::PreflightRecordBlobs(
    const std::map<std::string, std::uint64_t>& rows, std::uint16_t newVersion,
    std::uint16_t oldVersion) {
    for (const auto& [row, name] : NamedRows(rows)) {
        unsigned char* blob = m_B > 0 ? Base() + row + 8 + RowNameArea(row) : nullptr;
        m_host.PreflightRecordBlobUpdate(m_recordSet, name, blob, m_B, newVersion, oldVersion);
    }
}

void CInputHandlerPersistTable::CopyFrom(CInputHandlerPersistTable& old,
                                         const std::map<std::string, std::uint64_t>& oldRows,
                                         const std::map<std::string, std::uint64_t>& oldEntries) {
    if (!m_file || !old.m_file) return;
    const std::uint16_t oldVersion = old.GetFileDataVersion();
    const std::uint16_t newVersion = GetFileDataVersion();
    if (newVersion < oldVersion) {
        btl::LogErr(
            "LOGIC ERROR: attempt to downgrade persistent data for record set [%s] from "
            "version %d to %d.",
            m_recordSet.GetName().c_str(), oldVersion, newVersion);
        return;
    }
    if (newVersion > oldVersion) old.PreflightRecordBlobs(oldRows, newVersion, oldVersion);
    // Record blobs of records still in the model.
    if (old.m_B > 0) {
        for (const auto& [name, oldRow] : oldRows) {
            nvldata::CRecord* record = m_recordSet.Records().FindByName(name);
            if (record == nullptr || oldRow == 0) continue;
            unsigned char* to = GetRecordBlob(*record);
            if (to == nullptr) continue;
            const unsigned char* from = old.Base() + oldRow + 8 + old.RowNameArea(oldRow);
            std::memcpy(to, from, std::min(old.m_B, m_B));
            if (newVersion > oldVersion)
                m_host.UpgradeRecordBlob(m_recordSet, name, to, m_B, newVersion, oldVersion);
            UpdateRowChecksum(*record);
        }
    }
    // Rows of records the model no longer holds keep their columns, converted to this schema.
    const std::uint32_t oldSchema = old.GetTableSchema();
    const std::uint32_t oldTrailer = ColumnTrailer(oldSchema);
    for (const auto& [name, oldRow] : old.m_unmatchedRows) {
        bool grew = false;
        const std::uint64_t row = AllocateRow(name, grew);
        m_unmatchedRows[name] = row;
        if (old.m_B > 0) {
            unsigned char* to = Base() + row + 8 + RowNameArea(row);
            std::memcpy(to, old.Base() + oldRow + 8 + old.RowNameArea(oldRow),
                        std::min(old.m_B, m_B));
            if (newVersion > oldVersion && m_B > 0)
                m_host.UpgradeRecordBlob(m_recordSet, name, to, m_B, newVersion, oldVersion);
        }
        for (const auto& [field, oldEntry] : oldEntries) {
            nvldata::CFieldDef* def = m_recordSet.FieldDefs().FindByName(field);
            if (def == nullptr || oldEntry == 0 || GetEntry(*def) == 0) continue;
            SEntry oe, ne;
            if (!old.ReadEntry(oldEntry, oe) || !ReadEntry(GetEntry(*def), ne)) continue;
            const std::uint64_t from = old.ColumnStart(oldRow, oe.column);
            const char* text = reinterpret_cast<const char*>(old.Base() + from);
            std::string value(text, strnlen(text, oe.size - oldTrailer));
            std::int32_t hint = DeriveHint(value);
            nvldata::CPostUser postUser;
            if (oldSchema >= 1) {
                const auto stored =
                    static_cast<std::int32_t>(old.Rd32(from + oe.size - oldTrailer));
                if (stored == 1 || nvldata::CValue::IsValidHint(stored)) hint = stored;
            }
            if (oldSchema >= 3)
                postUser.SetPostUser(old.Rd32(from + oe.size - 8), old.Rd32(from + oe.size - 4));
            const std::uint64_t to = ColumnStart(row, ne.column);
            WriteColumn(to, ne.size, value, hint, postUser);
            if (old.m_F > 0 && m_F > 0)
                std::memcpy(Base() + to + ne.size, old.Base() + from + oe.size,
                            std::min(old.m_F, m_F));
        }
        TouchRow(row);
    }
    TouchRow(0);
    if (m_delayed) ComputeAllPending();
    m_file->FlushAll();
}

}  // namespace nvlhand::ihpersist
