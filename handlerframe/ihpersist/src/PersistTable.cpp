// Rows, columns, values and checksums of an open persistence table.
#include <Brantel/BTLChecksum.h>
#include <Brantel/BTLLogging.h>
#include <Brantel/BTLMemoryMappedFile.h>
#include <PlexaroCore/DataModel.h>
#include <PlexaroCore/DataXactInfo.h>
#include <PlexaroCore/Value.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>

#include "HandlerFrame/InputHandlerPersistTable.h"
#include "HandlerFrame/PersistFileFormat.h"

namespace nvlhand::ihpersist {

using namespace format;

namespace {
// Bytes kept free in a data row beyond the checksum and name area size fields.
constexpr std::uint32_t kRowReserve = 8;

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

CInputHandlerPersistTable::CInputHandlerPersistTable(IInputPersistHost& host,
                                                     nvldata::CRecordSet& recordSet,
                                                     SPersistSlots slots,
                                                     const STableSettings& settings)
    : m_host(host), m_recordSet(recordSet), m_slots(slots), m_settings(settings) {}

CInputHandlerPersistTable::~CInputHandlerPersistTable() {
    try {
        CloseFile();
    } catch (const std::exception& e) {
        btl::LogErr("Closing persistence file [%s] failed; %s", m_path.c_str(), e.what());
    }
}

void CInputHandlerPersistTable::CloseFile() {
    if (!m_file) return;
    if (m_delayed) ComputeAllPending();
    m_file->FlushAll();
    m_file->Close();
    m_file.reset();
    m_base = nullptr;
}

// ---- raw access ----

void CInputHandlerPersistTable::Mapped() {
    m_base = m_file ? m_file->GetPointer<unsigned char>(0) : nullptr;
}
std::uint64_t CInputHandlerPersistTable::FileSize() const {
    return m_file->GetSizeOfFile();
}

std::uint32_t CInputHandlerPersistTable::Rd32(std::uint64_t offset) const {
    std::uint32_t v;
    std::memcpy(&v, Base() + offset, 4);
    return v;
}
void CInputHandlerPersistTable::Wr32(std::uint64_t offset, std::uint32_t value) {
    std::memcpy(Base() + offset, &value, 4);
}

bool CInputHandlerPersistTable::ReadHeader32(std::uint32_t offset, std::uint32_t& out,
                                             const char* errorText) {
    if (!m_file || offset + 4 > FileSize()) {
        btl::LogErr("%s", errorText);
        PurgeCorruptFile(true);
        return false;
    }
    out = Rd32(offset);
    return true;
}

std::uint32_t CInputHandlerPersistTable::GetRowCount() const {
    return Rd32(kHdrRowCount);
}
std::uint32_t CInputHandlerPersistTable::GetUsedRows() const {
    return Rd32(kHdrUsedRows);
}
std::uint32_t CInputHandlerPersistTable::GetUsedBytes() const {
    return Rd32(kHdrUsedBytes);
}
std::uint16_t CInputHandlerPersistTable::GetFileDataVersion() const {
    std::uint16_t v;
    std::memcpy(&v, Base() + kHdrDataVersion, 2);
    return v;
}
std::uint16_t CInputHandlerPersistTable::GetTableSchema() const {
    std::uint16_t v;
    std::memcpy(&v, Base() + kHdrSchema, 2);
    return v;
}
std::uint32_t CInputHandlerPersistTable::SchemaOverhead() const {
    return ColumnOverhead(GetTableSchema());
}

std::string CInputHandlerPersistTable::RowName(std::uint64_t row) const {
    const std::uint32_t area = RowNameArea(row);
    if (area == 0 || area > m_width - 8) return std::string();
    const char* p = reinterpret_cast<const char*>(Base() + row + 8);
    return std::string(p, strnlen(p, area));
}

bool CInputHandlerPersistTable::ReadEntry(std::uint64_t offset, SEntry& out) {
    if (offset + 4 > m_width) {
        btl::LogErr("Unable to read field name length from field definition at offset [%u].",
                    static_cast<unsigned>(offset));
        PurgeCorruptFile(true);
        return false;
    }
    out.offset = offset;
    out.nameArea = Rd32(offset);
    if (out.nameArea > m_width || offset + 12 + out.nameArea + m_D > m_width) {
        btl::LogErr("Unable to read field name length from field definition at offset [%u].",
                    static_cast<unsigned>(offset));
        PurgeCorruptFile(true);
        return false;
    }
    const char* p = reinterpret_cast<const char*>(Base() + offset + 4);
    out.name.assign(p, strnlen(p, out.nameArea));
    out.column = Rd32(offset + 4 + out.nameArea);
    out.size = Rd32(offset + 8 + out.nameArea);
    return true;
}

std::int32_t CInputHandlerPersistTable::StorageSizeOf(const nvldata::CFieldDef& def) const {
    const auto& props = def.Properties();
    if (!props.IsNull(nvldata::CFieldDef::prop_Utf8StorageSize))
        return std::max(0, props.GetInt(nvldata::CFieldDef::prop_Utf8StorageSize));
    if (!props.IsNull(nvldata::CFieldDef::prop_Length))
        return std::max(0, props.GetInt(nvldata::CFieldDef::prop_Length));
    return -1;
}

// ---- local data slots ----

std::uint64_t CInputHandlerPersistTable::GetRecordRow(const nvldata::CRecord& record) const {
    std::uint64_t v;
    std::memcpy(&v, record.LocalData().GetCustom(m_slots.record), 8);
    return v;
}
void CInputHandlerPersistTable::SetRecordRow(const nvldata::CRecord& record,
                                             std::uint64_t offset) const {
    std::memcpy(record.LocalData().GetCustom(m_slots.record), &offset, 8);
}
std::uint64_t CInputHandlerPersistTable::GetEntry(const nvldata::CFieldDef& def) const {
    std::uint64_t v;
    std::memcpy(&v, def.LocalData().GetCustom(m_slots.fieldDef), 8);
    return v;
}
void CInputHandlerPersistTable::SetEntry(const nvldata::CFieldDef& def,
                                         std::uint64_t offset) const {
    std::memcpy(def.LocalData().GetCustom(m_slots.fieldDef), &offset, 8);
}

// ---- checksums ----

void CInputHandlerPersistTable::ChecksumRowNow(std::uint64_t key) {
    if (!m_file) return;
    const std::uint64_t row = key == kHeaderKey ? 0 : key;
    if (row + m_width > FileSize()) return;
    std::uint32_t sum = 0;
    if (row == 0) {
        btl::Checksum(Base() + 8, m_width - 8, &sum);
        Wr32(kHdrChecksum, sum);
    } else {
        btl::Checksum(Base() + row + 4, m_width - 4, &sum);
        Wr32(row, sum);
    }
}

void CInputHandlerPersistTable::TouchRow(std::uint64_t row) {
    const std::uint64_t key = row == 0 ? kHeaderKey : row;
    if (m_delayed)
        m_pending.insert(key);
    else
        ChecksumRowNow(key);
}

void CInputHandlerPersistTable::UpdateHeaderChecksum() {
    if (m_file) TouchRow(0);
}

void CInputHandlerPersistTable::UpdateRowChecksum(nvldata::CRecord& record) {
    if (!m_file) return;
    const std::uint64_t row = GetRecordRow(record);
    if (row != 0) TouchRow(row);
}

bool CInputHandlerPersistTable::VerifyRow(std::uint64_t row) {
    if (m_pending.erase(row) != 0) {
        ChecksumRowNow(row);
        return true;
    }
    std::uint32_t sum = 0;
    btl::Checksum(Base() + row + 4, m_width - 4, &sum);
    return sum == Rd32(row);
}

void CInputHandlerPersistTable::ComputeAllPending() {
    for (std::uint64_t key : m_pending) ChecksumRowNow(key);
    m_pending.clear();
}

void CInputHandlerPersistTable::SetDelayedChecksums(std::int32_t budgetMs) {
    btl::LogInfo("Persistence for record set [%s] will use delayed checksums with timeout [%d ms].",
                 m_recordSet.GetName().c_str(), budgetMs);
    m_delayed = true;
    m_budgetMs = budgetMs;
}

void CInputHandlerPersistTable::ClearDelayedChecksums() {
    if (!m_delayed) return;
    btl::LogInfo("Persistence for record set [%s] will not use delayed checksums.",
                 m_recordSet.GetName().c_str());
    ComputeAllPending();
    m_delayed = false;
}

void CInputHandlerPersistTable::ChecksumPendingRows(std::int32_t budgetMs) {
    if (m_pending.empty() || !m_file) return;
    const std::int64_t start = NowMs();
    int done = 0;
    bool spent = false;
    while (!m_pending.empty()) {
        auto it = m_pending.begin();
        ChecksumRowNow(*it);
        m_pending.erase(it);
        ++done;
        if (NowMs() - start >= budgetMs) {
            spent = !m_pending.empty();
            break;
        }
    }
    if (spent && btl::GetLoggingLevel() >= btl::LOG_LEVEL_DEBUG) {
        btl::LogDbg(
            "Persistence for record set [%s] could not checksum all changed rows within "
            "[%d ms], [%d] rows were updated [%d] more rows require checksum calculating.",
            m_recordSet.GetName().c_str(), budgetMs, done, static_cast<int>(m_pending.size()));
    }
}

void CInputHandlerPersistTable::Flush() {
    if (!m_file) return;
    if (m_delayed) ComputeAllPending();
    m_file->FlushAll();
}

// ---- geometry ----

std::uint32_t CInputHandlerPersistTable::RowCountFor(std::uint64_t needed) const {
    std::uint64_t count = std::max<std::uint32_t>(m_settings.initialRows, 2);
    while (count < needed + 1) {
        std::uint64_t next;
        if (count * m_width < m_settings.scaleThresholdBytes) {
            next = static_cast<std::uint64_t>(static_cast<double>(count) * 2.0);
        } else {
            next = static_cast<std::uint64_t>(static_cast<double>(count) * m_settings.scaleFactor);
            if (next <= count) {
                // A factor this close to 1 cannot grow a small table: add one row instead.
                btl::LogWarn(
                    "Number of rows in persistence table did not increase. Please use a "
                    "more appropriate scale factor. Current scale factor = [%f]",
                    m_settings.scaleFactor);
                next = count + 1;
            }
        }
        count = next;
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(count, UINT32_MAX));
}

void CInputHandlerPersistTable::AllocateMoreRows() {
    btl::LogDbg("Input persistence table allocating more rows.");
    const std::uint32_t rows = GetRowCount();
    const std::uint64_t needed =
        std::max<std::uint64_t>(GetUsedRows() + 1ull, m_recordSet.Records().GetCount());
    std::uint32_t newRows = RowCountFor(needed);
    if (newRows <= rows) newRows = rows + 1;
    m_base = nullptr;
    m_file->ExtendAndRemapFile(static_cast<std::uint64_t>(m_width) * (newRows - rows), 0, 0);
    Mapped();
    Wr32(kHdrRowCount, newRows);
    ChecksumRowNow(kHeaderKey);
    m_pending.erase(kHeaderKey);
    if (m_delayed) ComputeAllPending();
    m_file->FlushAll();
    btl::LogDbg("Input persistence table finished allocating more rows.");
}

void CInputHandlerPersistTable::WidenRows() {
    btl::LogDbg("Input persistence table widening rows.");
    const std::uint32_t oldW = m_width;
    const std::uint32_t newW = oldW + m_settings.rowSizeStep;
    const std::uint32_t rows = GetRowCount();
    m_base = nullptr;
    m_file->ExtendAndRemapFile(static_cast<std::uint64_t>(rows) * m_settings.rowSizeStep, 0, 0);
    Mapped();
    unsigned char* base = Base();
    // Highest row first: each row moves up into space no unmoved row still occupies.
    for (std::uint32_t i = rows; i-- > 1;) {
        std::memmove(base + static_cast<std::uint64_t>(i) * newW,
                     base + static_cast<std::uint64_t>(i) * oldW, oldW);
    }
    for (std::uint32_t i = 0; i < rows; ++i) {
        std::memset(base + static_cast<std::uint64_t>(i) * newW + oldW, 0, newW - oldW);
    }
    m_width = newW;
    Wr32(kHdrWidth, newW);
    auto convert = [&](std::uint64_t offset) { return offset / oldW * newW; };
    std::set<std::uint64_t> pending;
    for (std::uint64_t key : m_pending) pending.insert(key == kHeaderKey ? key : convert(key));
    m_pending.swap(pending);
    m_recordSet.Records().ForEachItem([&](nvldata::CRecord& record) {
        const std::uint64_t row = GetRecordRow(record);
        if (row != 0) SetRecordRow(record, convert(row));
    });
    for (auto& [name, row] : m_unmatchedRows) row = convert(row);
    for (std::uint64_t& row : m_vacantRows) row = convert(row);
    std::set<std::uint64_t> newRows;
    for (std::uint64_t row : m_newRows) newRows.insert(convert(row));
    m_newRows.swap(newRows);
    const std::uint32_t used = GetUsedRows();
    for (std::uint32_t i = 1; i < used; ++i) TouchRow(static_cast<std::uint64_t>(i) * newW);
    TouchRow(0);
    if (m_delayed) ComputeAllPending();
    m_file->FlushAll();
    btl::LogDbg("Input persistence table finished widening rows.");
}

bool CInputHandlerPersistTable::EnsureHeaderSpace(std::uint32_t nameArea) {
    bool widened = false;
    for (;;) {
        const std::uint64_t need = static_cast<std::uint64_t>(GetUsedBytes()) + nameArea + m_D + 12;
        if (need <= m_width) return widened;
        btl::LogDbg(
            "Widening rows due to extra space requirement in header. Currently [%u] of "
            "[%u] bytes, [%u] required.",
            GetUsedBytes(), m_width, static_cast<unsigned>(need));
        WidenRows();
        widened = true;
    }
}

bool CInputHandlerPersistTable::EnsureRowSpace(std::uint32_t columnSize) {
    bool widened = false;
    for (;;) {
        const std::uint64_t need = static_cast<std::uint64_t>(kRowReserve) + m_maxNameArea + m_B +
                                   m_nextColumn + m_F + columnSize;
        if (need < m_width) return widened;
        btl::LogDbg(
            "Widening rows due to extra space requirement in data row. [%u] bytes "
            "required, currently row size is [%u] bytes.",
            static_cast<unsigned>(need), m_width);
        WidenRows();
        widened = true;
    }
}

// ---- rows ----

std::uint64_t CInputHandlerPersistTable::AllocateRow(const std::string& name, bool& grew) {
    grew = false;
    std::uint64_t row = 0;
    while (row == 0 && !m_vacantRows.empty()) {
        const std::uint64_t candidate = m_vacantRows.front();
        m_vacantRows.pop_front();
        const std::string present = RowName(candidate);
        if (RowNameArea(candidate) != 0 && !present.empty()) {
            btl::LogErr(
                "Supplied row allocation offset [%u] appears to already contain the record "
                "[%s]! This offset will not be used and will be removed from vacant pool.",
                static_cast<unsigned>(candidate), present.c_str());
            continue;
        }
        row = candidate;
    }
    if (row == 0) {
        if (GetUsedRows() >= GetRowCount()) {
            AllocateMoreRows();
            grew = true;
        }
        const std::uint32_t used = GetUsedRows();
        row = static_cast<std::uint64_t>(used) * m_width;
        Wr32(kHdrUsedRows, used + 1);
        TouchRow(0);
    }
    const std::uint32_t area = NameArea(name.size());
    if (8ull + area + m_B > m_width) {
        // A name longer than a row: widen until it fits with the record blob.
        while (8ull + area + m_B + kRowReserve + m_nextColumn + m_F > m_width) {
            const std::uint64_t index = row / m_width;
            WidenRows();
            row = index * m_width;
        }
        grew = true;
    }
    m_maxNameArea = std::max(m_maxNameArea, area);
    unsigned char* base = Base();
    Wr32(row + 4, area);
    std::memset(base + row + 8, 0, area + m_B);
    std::memcpy(base + row + 8, name.data(), name.size());
    return row;
}

void CInputHandlerPersistTable::FreeRow(std::uint64_t row) {
    if (row == 0 || !m_file) return;
    std::memset(Base() + row, 0, m_width);
    m_vacantRows.push_back(row);
    TouchRow(row);
}

bool CInputHandlerPersistTable::AttachRow(nvldata::CRecord& record) {
    if (!m_file || GetRecordRow(record) != 0) return false;
    auto it = m_unmatchedRows.find(record.GetName());
    if (it != m_unmatchedRows.end()) {
        SetRecordRow(record, it->second);
        m_unmatchedRows.erase(it);
        nvldata::CScopedDataXact xact(m_host.GetPersistDataModel(),
                                      nvldata::CDataXactInfo::type_DataUpdate);
        LoadRecordValues(record, m_host.GetPersistenceDestLayer(), m_newEntries);
        return false;
    }
    bool grew = false;
    const std::uint64_t row = AllocateRow(record.GetName(), grew);
    SetRecordRow(record, row);
    TouchRow(row);
    if (grew) m_host.OnPersistDataReallocated(m_recordSet);
    return true;
}

std::uint64_t CInputHandlerPersistTable::GetRowOffset(nvldata::CRecord& record, bool allocate) {
    if (!m_file) return 0;
    if (GetRecordRow(record) == 0 && allocate) AttachRow(record);
    return GetRecordRow(record);
}

void CInputHandlerPersistTable::OnRecordRemoved(nvldata::CRecord& record) {
    const std::uint64_t row = GetRecordRow(record);
    if (row == 0) return;
    FreeRow(row);
    SetRecordRow(record, 0);
}

// ---- columns and entries ----

std::uint32_t CInputHandlerPersistTable::AllocateColumn(std::uint32_t size) {
    for (auto it = m_vacantColumns.begin(); it != m_vacantColumns.end();) {
        if (it->second < size) {
            ++it;
            continue;
        }
        if (GetUsedRows() >= 2 && Base()[ColumnStart(m_width, it->first)] != 0) {
            btl::LogErr("Indicated data section block is not empty, removing from collection");
            it = m_vacantColumns.erase(it);
            continue;
        }
        const std::uint32_t column = it->first;
        m_vacantColumns.erase(it);
        return column;
    }
    EnsureRowSpace(size);
    const std::uint32_t column = m_nextColumn;
    m_nextColumn += size + m_F;
    return column;
}

std::uint64_t CInputHandlerPersistTable::AddEntry(const nvldata::CFieldDef& def, std::uint32_t size,
                                                  bool& widened) {
    const std::string& name = def.GetName();
    const std::uint64_t widthBefore = m_width;
    std::uint64_t entry = 0;
    for (auto it = m_vacantEntries.begin(); it != m_vacantEntries.end() && entry == 0;) {
        if (*it <= 27) {
            btl::LogErr("Attempting to add a field definition within the header block!");
            it = m_vacantEntries.erase(it);
            continue;
        }
        SEntry e;
        if (!ReadEntry(*it, e)) return 0;
        if (e.nameArea < name.size() + 1) {
            ++it;
            continue;
        }
        if (!e.name.empty()) {
            btl::LogErr(
                "Attempting to utilise a gap at [%u] in the field definition table which "
                "appears to be populated with field [%s]. Ignoring this gap and removing "
                "from vacant collection.",
                static_cast<unsigned>(*it), e.name.c_str());
            it = m_vacantEntries.erase(it);
            continue;
        }
        entry = *it;
        m_vacantEntries.erase(it);
    }
    std::uint32_t column;
    if (entry != 0) {
        column = AllocateColumn(size);
    } else {
        const std::uint32_t area = NameArea(name.size());
        EnsureHeaderSpace(area);
        entry = GetUsedBytes();
        Wr32(entry, area);
        column = AllocateColumn(size);
        Wr32(kHdrUsedBytes, GetUsedBytes() + area + m_D + 12);
    }
    const std::uint32_t area = Rd32(entry);
    unsigned char* base = Base();
    std::memset(base + entry + 4, 0, area);
    std::memcpy(base + entry + 4, name.data(), name.size());
    Wr32(entry + 4 + area, column);
    Wr32(entry + 8 + area, size);
    std::memset(base + entry + 12 + area, 0, m_D);
    widened = m_width != widthBefore;
    return entry;
}

void CInputHandlerPersistTable::AddFieldDefinition(const nvldata::CFieldDef& def,
                                                   bool clearFieldBlobs) {
    if (!m_file) return;
    const std::int32_t storage = StorageSizeOf(def);
    if (storage < 0) {
        btl::LogErr("Attempt to persist field [%s] with no storage size or maximum length defined.",
                    def.GetName().c_str());
        return;
    }
    bool widened = false;
    const std::uint64_t entry =
        AddEntry(def, static_cast<std::uint32_t>(storage) + SchemaOverhead(), widened);
    if (entry == 0 || !m_file) return;
    SetEntry(def, entry);
    TouchRow(0);
    if (clearFieldBlobs && m_F > 0) {
        SEntry e;
        if (!ReadEntry(entry, e)) return;
        const std::uint32_t used = GetUsedRows();
        for (std::uint32_t i = 1; i < used; ++i) {
            const std::uint64_t row = static_cast<std::uint64_t>(i) * m_width;
            if (RowNameArea(row) == 0) continue;
            std::memset(Base() + ColumnStart(row, e.column) + e.size, 0, m_F);
            TouchRow(row);
        }
    }
    if (widened) m_host.OnPersistDataReallocated(m_recordSet);
}

void CInputHandlerPersistTable::RemoveEntry(std::uint64_t entry, bool clearData, bool recycle) {
    SEntry e;
    if (!ReadEntry(entry, e)) return;
    if (clearData && (e.size != 0 || e.column != 0)) {
        const std::uint32_t used = GetUsedRows();
        for (std::uint32_t i = 1; i < used; ++i) {
            const std::uint64_t row = static_cast<std::uint64_t>(i) * m_width;
            if (RowNameArea(row) == 0) continue;
            std::memset(Base() + ColumnStart(row, e.column), 0, e.size + m_F);
            ChecksumRowNow(row);
            m_pending.erase(row);
        }
    }
    if (recycle && e.size != 0) m_vacantColumns.emplace_back(e.column, e.size);
    std::memset(Base() + entry + 4, 0, e.nameArea + 8 + m_D);
    if (recycle) m_vacantEntries.push_back(entry);
    TouchRow(0);
}

void CInputHandlerPersistTable::RemoveFieldDefinition(const nvldata::CFieldDef& def,
                                                      bool clearData) {
    if (!m_file) return;
    const std::uint64_t entry = GetEntry(def);
    if (entry == 0) return;
    RemoveEntry(entry, clearData, true);
    SetEntry(def, 0);
}

void CInputHandlerPersistTable::ResizeColumn(const nvldata::CFieldDef& def) {
    if (!m_file) return;
    const std::uint64_t entry = GetEntry(def);
    if (entry == 0) return;
    const std::int32_t storage = StorageSizeOf(def);
    if (storage < 0) {
        btl::LogErr("Attempt to persist field [%s] with no storage size or maximum length defined.",
                    def.GetName().c_str());
        return;
    }
    ResizeEntry(entry, def, static_cast<std::uint32_t>(storage) + SchemaOverhead());
}

void CInputHandlerPersistTable::ResizeEntry(std::uint64_t entry, const nvldata::CFieldDef& def,
                                            std::uint32_t newSize) {
    SEntry e;
    if (!ReadEntry(entry, e) || e.size == newSize) return;
    const std::uint32_t T = ColumnTrailer(GetTableSchema());
    const std::uint32_t oldSize = e.size;
    const std::uint32_t used = GetUsedRows();
    std::uint64_t newEntry = entry;
    if (newSize < oldSize) {
        for (std::uint32_t i = 1; i < used; ++i) {
            const std::uint64_t row = static_cast<std::uint64_t>(i) * m_width;
            if (RowNameArea(row) == 0) continue;
            unsigned char* col = Base() + ColumnStart(row, e.column);
            col[newSize - T - 1] = 0;
            std::memmove(col + newSize - T, col + oldSize - T, T + m_F);
            std::memset(col + newSize + m_F, 0, oldSize - newSize);
            TouchRow(row);
        }
        Wr32(entry + 8 + e.nameArea, newSize);
    } else {
        std::vector<unsigned char> blob(Base() + entry + 12 + e.nameArea,
                                        Base() + entry + 12 + e.nameArea + m_D);
        RemoveEntry(entry, false, true);
        bool widened = false;
        newEntry = AddEntry(def, newSize, widened);
        if (newEntry == 0 || !m_file) return;
        SEntry n;
        if (!ReadEntry(newEntry, n)) return;
        if (m_D) std::memcpy(Base() + newEntry + 12 + n.nameArea, blob.data(), m_D);
        const std::uint32_t usedNow = GetUsedRows();
        for (std::uint32_t i = 1; i < usedNow; ++i) {
            const std::uint64_t row = static_cast<std::uint64_t>(i) * m_width;
            if (RowNameArea(row) == 0) continue;
            unsigned char* from = Base() + ColumnStart(row, e.column);
            unsigned char* to = Base() + ColumnStart(row, n.column);
            std::memcpy(to, from, oldSize - T);
            std::memset(to + oldSize - T, 0, newSize - oldSize);
            std::memcpy(to + newSize - T, from + oldSize - T, T + m_F);
            std::memset(from, 0, oldSize + m_F);
            TouchRow(row);
        }
        // The old column was recycled while the rows still held data; it is clear now.
    }
    SetEntry(def, newEntry);
    TouchRow(0);
    if (m_delayed) ComputeAllPending();
    m_file->FlushAll();
    m_host.OnPersistFieldDataReallocated(m_recordSet, def);
}

// ---- values ----

void CInputHandlerPersistTable::LogUndefinedField(const std::string& field) {
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    if (now < m_undefinedQuietUntil) return;
    if (m_undefinedLogged == 10) {
        btl::LogWarn(
            "Suppressing logging of %s for %d minute%s in order to reduce possible "
            "performance impact of excessive logging",
            "undefined fields", 10, "s");
        m_undefinedQuietUntil = now + 600;
        m_undefinedLogged = 0;
        return;
    }
    ++m_undefinedLogged;
    btl::LogErr(
        "LOGIC ERROR: attempt to access persistent data for undefined field [%s] in record "
        "set [%s].",
        field.c_str(), m_recordSet.GetName().c_str());
}

bool CInputHandlerPersistTable::LocateColumn(nvldata::CRecord& record,
                                             const nvldata::CFieldDef& def, bool allocate,
                                             std::uint64_t& columnStart, std::uint32_t& size) {
    if (!m_file) return false;
    const std::uint64_t entry = GetEntry(def);
    if (entry == 0) return false;  // a field without storage size has no column
    if (entry <= 27 || entry > m_width) {
        btl::LogErr(
            "Unable to obtain a valid definition location for field [%s]. This could "
            "indicate a problem with the handler configuration.",
            def.GetName().c_str());
        PurgeCorruptFile(false);
        return false;
    }
    // The hot path of every stored value: the entry is checked in place, without copies.
    const std::uint32_t area = Rd32(entry);
    if (area > m_width || entry + 12ull + area + m_D > m_width) {
        SEntry e;
        ReadEntry(entry, e);  // logs and purges
        return false;
    }
    const std::string& name = def.GetName();
    const char* stored = reinterpret_cast<const char*>(Base() + entry + 4);
    if (name.size() >= area || std::memcmp(stored, name.data(), name.size()) != 0 ||
        stored[name.size()] != 0) {
        LogUndefinedField(name);
        return false;
    }
    const std::uint32_t column = Rd32(entry + 4 + area);
    const std::uint32_t columnSize = Rd32(entry + 8 + area);
    // Attaching a row may widen the rows; entries and column offsets keep their places.
    const std::uint64_t row = GetRowOffset(record, allocate);
    if (row == 0 || !m_file) return false;
    columnStart = ColumnStart(row, column);
    size = columnSize;
    if (size < SchemaOverhead() || columnStart + size + m_F > row + m_width) return false;
    return true;
}

void CInputHandlerPersistTable::WriteColumn(std::uint64_t start, std::uint32_t size,
                                            const std::string& bytes, std::int32_t hint,
                                            const nvldata::CPostUser& postUser) {
    const std::uint32_t schema = GetTableSchema();
    const std::uint32_t T = ColumnTrailer(schema);
    unsigned char* col = Base() + start;
    const std::size_t n = std::min<std::size_t>(bytes.size(), size - T - 1);
    std::memcpy(col, bytes.data(), n);
    std::memset(col + n, 0, size - n);
    if (schema == 1 || schema == 2) {
        Wr32(start + size - 4, static_cast<std::uint32_t>(hint));
    } else if (schema >= 3) {
        Wr32(start + size - 12, static_cast<std::uint32_t>(hint));
        Wr32(start + size - 8, postUser.GetPostUserAddress());
        Wr32(start + size - 4, postUser.GetPostUserID());
    }
}

void CInputHandlerPersistTable::StoreFieldValue(const nvldata::CValue& value,
                                                nvldata::CRecord& record,
                                                const nvldata::CFieldDef& def) {
    if (!m_file || m_state == eConsolidating) return;
    static const std::string kEmpty;
    std::string rawBytes;
    const std::string* text = &kEmpty;
    std::int32_t hint = nvldata::CValue::orh_ASCII;
    if (m_host.PersistsRawBytes()) {
        if (value.GetType() == nvldata::CValue::type_Bytes) {
            rawBytes.assign(reinterpret_cast<const char*>(value.GetBytes()),
                            static_cast<std::size_t>(value.GetBytesLength()));
            text = &rawBytes;
        } else if (value.GetType() != nvldata::CValue::type_Unpopulated) {
            btl::LogErr(
                "LOGIC ERROR: Handler persists raw bytes, but field value is not raw "
                "bytes. Field will not be written to persistent storage.\r\nRecord Set "
                "[%s] Record [%s] Field [%s]",
                m_recordSet.GetName().c_str(), record.GetName().c_str(), def.GetName().c_str());
        }
    } else if (value.HasQUTEX()) {
        text = &value.GetRawQUTEXString();
        hint = 1;
    } else if (!value.IsNull()) {
        text = &value.GetString(def);
        hint = value.GetOrigReprHint();
    }
    const std::string& bytes = *text;
    std::uint64_t start = 0;
    std::uint32_t size = 0;
    if (!LocateColumn(record, def, true, start, size)) return;
    const std::uint32_t overhead = SchemaOverhead();
    const std::uint32_t capacity = size - overhead;
    if (bytes.size() > capacity) {
        auto& scheduled = m_scheduledStorage[def.GetName()];
        std::int64_t target = std::max<std::int64_t>({scheduled, capacity, 1});
        while (target < static_cast<std::int64_t>(bytes.size())) target *= 2;
        if (target > scheduled) {
            btl::LogDbg(
                "Not enough UTF-8 storage for field [%s] in record [%s], record set [%s] "
                "(storage %d bytes: data %d bytes).\r\nScheduling storage increase to %d "
                "bytes.",
                def.GetName().c_str(), record.GetName().c_str(), m_recordSet.GetName().c_str(),
                static_cast<int>(capacity), static_cast<int>(bytes.size()),
                static_cast<int>(target));
            scheduled = static_cast<std::int32_t>(target);
        }
        // Never store a value cut: the column grows now, the definition follows on the timer.
        ResizeEntry(GetEntry(def), def, static_cast<std::uint32_t>(scheduled) + overhead);
        if (!LocateColumn(record, def, true, start, size)) return;
    }
    const nvldata::CPostUser postUser =
        value.IsPostUserTracked() ? value.GetPostUser() : nvldata::CPostUser();
    WriteColumn(start, size, bytes, hint, postUser);
    TouchRow(GetRecordRow(record));
}

CInputHandlerPersistTable::SStoredValue CInputHandlerPersistTable::ReadFieldValue(
    nvldata::CRecord& record, const nvldata::CFieldDef& def) {
    SStoredValue out;
    std::uint64_t start = 0;
    std::uint32_t size = 0;
    if (!LocateColumn(record, def, false, start, size)) return out;
    const std::uint32_t schema = GetTableSchema();
    const std::uint32_t T = ColumnTrailer(schema);
    const char* col = reinterpret_cast<const char*>(Base() + start);
    out.text.assign(col, strnlen(col, size - T));
    if (schema == 0) {
        out.hint = DeriveHint(out.text);
        return out;
    }
    const std::int32_t hint = static_cast<std::int32_t>(Rd32(start + size - T));
    out.hint = (hint == 1 || nvldata::CValue::IsValidHint(hint)) ? hint : DeriveHint(out.text);
    if (schema >= 3) out.postUser.SetPostUser(Rd32(start + size - 8), Rd32(start + size - 4));
    return out;
}

void CInputHandlerPersistTable::LoadRecordValues(nvldata::CRecord& record, std::uint64_t layer,
                                                 const std::set<std::uint64_t>& skippedEntries) {
    if (!m_file) return;
    const auto& rsProps = m_recordSet.Properties();
    const bool dynamicFields = !rsProps.IsNull(nvldata::CRecordSet::prop_DynamicFields) &&
                               rsProps.GetBool(nvldata::CRecordSet::prop_DynamicFields);
    const std::uint64_t count = m_recordSet.GetFieldDefCount();
    for (std::uint64_t fid = 0; fid < count && m_file; ++fid) {
        const nvldata::CFieldDef& def = m_recordSet.GetFieldDef(fid);
        const std::uint64_t entry = GetEntry(def);
        if (entry == 0 || skippedEntries.count(entry) != 0) continue;
        const auto& props = def.Properties();
        if (!props.IsNull(nvldata::CFieldDef::prop_Calculated) &&
            props.GetBool(nvldata::CFieldDef::prop_Calculated))
            continue;
        const SStoredValue stored = ReadFieldValue(record, def);
        nvldata::CField& field = record.GetField(def);
        const bool hasPostUser =
            stored.postUser.GetPostUserAddress() != 0 || stored.postUser.GetPostUserID() != 0;
        if (dynamicFields && stored.text.empty()) {
            nvldata::CValue unpopulated;
            unpopulated.SetUnpopulated();
            if (hasPostUser) unpopulated.SetPostUser(stored.postUser);
            field.SetValue(layer, unpopulated);
        } else {
            if (m_host.PersistsRawBytes()) {
                field.SetValueBytes(layer, stored.text.data(), stored.text.size());
            } else if (stored.hint == 1) {
                field.SetValueQUTEXString(layer, stored.text);
            } else {
                auto hint = static_cast<nvldata::CValue::EOrigReprHint>(stored.hint);
                if (hint == nvldata::CValue::orh_ASCII && m_host.ValidateASCIIHintsOnLoad() &&
                    !IsPureAscii(stored.text)) {
                    nvldata::CValue probe;
                    probe.SetQUTEXString(stored.text);
                    hint = probe.GetOrigReprHint();
                }
                field.SetValueString(layer, stored.text, hint);
            }
            if (hasPostUser) field.SetPostUser(layer, stored.postUser);
        }
        m_host.OnPersistFieldValueLoaded(field);
    }
}

// ---- blobs ----

unsigned char* CInputHandlerPersistTable::GetRecordBlob(nvldata::CRecord& record) {
    if (m_B == 0 || !m_file) return nullptr;
    const std::uint64_t row = GetRowOffset(record, true);
    if (row == 0) return nullptr;
    return Base() + row + 8 + RowNameArea(row);
}

unsigned char* CInputHandlerPersistTable::GetFieldDefBlob(const nvldata::CFieldDef& def) {
    if (m_D == 0 || !m_file || m_state != eReady) return nullptr;
    const std::uint64_t entry = GetEntry(def);
    if (entry == 0) return nullptr;
    return Base() + entry + 12 + Rd32(entry);
}

unsigned char* CInputHandlerPersistTable::GetFieldBlob(nvldata::CRecord& record,
                                                       const nvldata::CFieldDef& def) {
    if (m_F == 0 || !m_file) return nullptr;
    std::uint64_t start = 0;
    std::uint32_t size = 0;
    if (!LocateColumn(record, def, true, start, size)) return nullptr;
    return Base() + start + size;
}

// ---- storage enlargement and timer work ----

void CInputHandlerPersistTable::ApplyStorageIncreases() {
    if (m_scheduledStorage.empty()) return;
    std::map<std::string, std::int32_t> scheduled;
    scheduled.swap(m_scheduledStorage);
    nvldata::CScopedDataXact xact(m_host.GetPersistDataModel(),
                                  nvldata::CDataXactInfo::type_DataUpdate);
    const std::uint64_t layer = m_host.GetPersistenceSourceLayer();
    for (const auto& [name, size] : scheduled) {
        btl::LogDbg("Setting UTF-8 storage for field [%s] in record set [%s] to %d bytes",
                    name.c_str(), m_recordSet.GetName().c_str(), size);
        nvldata::CFieldDef* def = m_recordSet.FieldDefs().FindByName(name);
        if (def == nullptr) {
            btl::LogErr(
                "Could not resize UTF-8 storage for field [%s] in record set [%s]: field "
                "definition not found",
                name.c_str(), m_recordSet.GetName().c_str());
            continue;
        }
        def->Properties().SetInt(nvldata::CFieldDef::prop_Utf8StorageSize, size, true);
        ResizeColumn(*def);  // nothing when the column already has this size
        m_recordSet.Records().ForEachItem([&](nvldata::CRecord& record) {
            if (!m_file) return;
            StoreFieldValue(record.GetField(*def).GetValue(layer), record, *def);
        });
    }
}

void CInputHandlerPersistTable::ConsolidateUtf8Storage() {
    if (!m_file) return;
    btl::LogInfo("Consolidating additional UTF-8 storage for record set [%s]",
                 m_recordSet.GetName().c_str());
    std::map<std::string, std::int32_t> longest;
    SEntry e;
    for (std::uint64_t entry = kHdrEntries; entry < GetUsedBytes();
         entry += 12 + e.nameArea + m_D) {
        if (!ReadEntry(entry, e)) return;
        if (e.name.empty() || e.size == 0) continue;
        std::int32_t best = 0;
        const std::uint32_t used = GetUsedRows();
        const std::uint32_t T = ColumnTrailer(GetTableSchema());
        for (std::uint32_t i = 1; i < used; ++i) {
            const std::uint64_t row = static_cast<std::uint64_t>(i) * m_width;
            if (RowName(row).empty()) continue;
            const char* col = reinterpret_cast<const char*>(Base() + ColumnStart(row, e.column));
            best =
                std::max<std::int32_t>(best, static_cast<std::int32_t>(strnlen(col, e.size - T)));
        }
        longest[e.name] = best;
    }
    const EState saved = m_state;
    m_state = eConsolidating;
    {
        nvldata::CScopedDataXact xact(m_host.GetPersistDataModel(),
                                      nvldata::CDataXactInfo::type_DataUpdate);
        for (const auto& [name, length] : longest) {
            nvldata::CFieldDef* def = m_recordSet.FieldDefs().FindByName(name);
            if (def == nullptr) continue;
            auto& props = def->Properties();
            const std::int32_t current =
                props.IsNull(nvldata::CFieldDef::prop_Utf8StorageSize)
                    ? 0
                    : props.GetInt(nvldata::CFieldDef::prop_Utf8StorageSize);
            const std::int32_t size = std::max(current, length);
            btl::LogDbg("Setting UTF-8 storage for field [%s] in record set [%s] to %d bytes",
                        name.c_str(), m_recordSet.GetName().c_str(), size);
            props.SetInt(nvldata::CFieldDef::prop_Utf8StorageSize, size, true);
        }
    }
    m_state = saved;
    btl::LogInfo("Finished consolidating additional UTF-8 storage for record set [%s]",
                 m_recordSet.GetName().c_str());
}

void CInputHandlerPersistTable::DoTimerWork() {
    if (!m_file) return;
    ApplyStorageIncreases();
    if (m_delayed) ChecksumPendingRows(m_budgetMs);
}

}  // namespace nvlhand::ihpersist
