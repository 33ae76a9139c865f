#include "HandlerFrame/InputHandlerPersist.h"

#include <Brantel/BTLException.h>
#include <Brantel/BTLLogging.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/DataModel.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

#include "HandlerFrame/PersistFileFormat.h"

namespace nvlhand::ihpersist {

namespace fs = std::filesystem;

namespace {
constexpr std::size_t kMaxPath = 260;

nvldata::CRecordSet& Mutable(const nvldata::CRecordSet& recordSet) {
    // The model hands its nodes to listeners as const; the tables belong to the same thread.
    return const_cast<nvldata::CRecordSet&>(recordSet);
}
}  // namespace

CInputHandlerPersist::CInputHandlerPersist(IInputPersistHost& host, std::uint32_t rowSizeStep,
                                           std::uint32_t initialRows, double scaleFactor,
                                           std::uint64_t scaleThresholdKB)
    : m_host(&host) {
    m_settings.rowSizeStep = rowSizeStep;
    m_settings.initialRows = initialRows;
    m_settings.scaleFactor = scaleFactor;
    m_settings.scaleThresholdBytes = scaleThresholdKB * 1024;
    nvldata::CData& data = host.GetPersistDataModel();
    m_recordSetSlot = data.RecordSetLocalDataRegistrar().Register();
    m_slots.record = data.RecordLocalDataRegistrar().RegisterCustom(8);
    m_slots.fieldDef = data.FieldDefLocalDataRegistrar().RegisterCustom(8);
}

CInputHandlerPersist::~CInputHandlerPersist() {
    try {
        StopPersistence(false);
    } catch (const std::exception& e) {
        btl::LogErr("Stopping input persistence failed; %s", e.what());
    }
}

template <class F>
void CInputHandlerPersist::ForEachRecordSet(F&& visit) {
    if (m_host == nullptr) return;
    std::vector<nvldata::CRecordSet*> sets;
    m_host->GetPersistDataHandler().RecordSets().ForEachItem(
        [&](nvldata::CRecordSet& recordSet) { sets.push_back(&recordSet); });
    for (nvldata::CRecordSet* recordSet : sets) visit(*recordSet);
}

void CInputHandlerPersist::StartPersistence(bool recreateFiles) {
    if (m_host == nullptr) return;
    m_startup = true;
    m_recreate = recreateFiles;
    m_layer = m_host->GetPersistenceSourceLayer();
    if (!m_listening) {
        nvldata::CDataChangeNotifier& notifier = m_host->GetPersistDataModel().GetChangeNotifier();
        notifier.RegisterSchema(*this);
        notifier.RegisterValues(*this, m_layer);
        m_listening = true;
    }
    ForEachRecordSet([&](nvldata::CRecordSet& recordSet) { OpenRecordSet(recordSet, m_recreate); });
}

void CInputHandlerPersist::StopPersistence(bool deleteFiles) {
    if (m_host == nullptr) return;
    ForEachRecordSet(
        [&](nvldata::CRecordSet& recordSet) { CloseRecordSet(recordSet, deleteFiles); });
    if (m_listening) {
        nvldata::CDataChangeNotifier& notifier = m_host->GetPersistDataModel().GetChangeNotifier();
        notifier.DeregisterValues(*this, m_layer);
        notifier.DeregisterSchema(*this);
        m_listening = false;
    }
    m_host = nullptr;
}

CInputHandlerPersistTable* CInputHandlerPersist::GetTable(
    const nvldata::CRecordSet& recordSet) const {
    if (m_host == nullptr) return nullptr;
    return static_cast<CInputHandlerPersistTable*>(recordSet.LocalData().Get(m_recordSetSlot));
}

CInputHandlerPersistTable* CInputHandlerPersist::Ready(const nvldata::CRecordSet& recordSet) const {
    CInputHandlerPersistTable* table = GetTable(recordSet);
    return table != nullptr && table->HasFile() ? table : nullptr;
}

std::unique_ptr<CInputHandlerPersistTable> CInputHandlerPersist::NewTable(
    nvldata::CRecordSet& recordSet) const {
    return std::make_unique<CInputHandlerPersistTable>(*m_host, recordSet, m_slots, m_settings);
}

std::string CInputHandlerPersist::GetPersistenceDirectory() const {
    std::string cache = nvlconst::GetFileLocationCache();
    if (!cache.empty() && cache.back() != '/') cache += '/';
    return cache + format::SafeName(m_host->GetPersistHandlerName());
}

std::string CInputHandlerPersist::GetPersistenceFilePath(
    const nvldata::CRecordSet& recordSet) const {
    const std::string directory = GetPersistenceDirectory();
    std::error_code ec;
    fs::create_directories(directory, ec);
    if (ec || !fs::is_directory(directory)) {
        btl::LogAbort(
            "The handler %s could not start because the persistence directory [%s] "
            "could not be found or created.",
            m_host->GetPersistHandlerName().c_str(), directory.c_str());
        return std::string();
    }
    return directory + "/" + format::SafeName(recordSet.GetName()) + ".nvlpersist";
}

std::int32_t CInputHandlerPersist::GetPerRecordSetBudgetMs() const {
    const std::uint64_t sets =
        m_host == nullptr ? 0 : m_host->GetPersistDataHandler().RecordSets().GetCount();
    if (sets == 0) return 2;
    return static_cast<std::int32_t>(std::max<std::uint64_t>(m_checksumTimeoutMs / sets, 2));
}

void CInputHandlerPersist::OpenRecordSet(nvldata::CRecordSet& recordSet, bool recreate) {
    if (m_host == nullptr) return;
    const std::string path = GetPersistenceFilePath(recordSet);
    if (path.empty()) return;
    if (path.size() > kMaxPath) {
        btl::LogFatal(
            "Length of persistence file path has exceeded maximum value(%d)[%s].Please "
            "rename handler or record set",
            static_cast<int>(kMaxPath), path.c_str());
        return;
    }
    try {
        std::unique_ptr<CInputHandlerPersistTable> table = NewTable(recordSet);
        std::error_code ec;
        if (!fs::exists(path, ec)) {
            table->PrepareCreate(path);
        } else if (recreate) {
            fs::remove(path, ec);
            table->PrepareCreate(path);
        } else {
            table->Open(path);
            if (table->GetState() == CInputHandlerPersistTable::eNone) {
                fs::remove(path, ec);
                table = NewTable(recordSet);
                table->PrepareCreate(path);
            }
        }
        recordSet.LocalData().Set(m_recordSetSlot, table.release());
    } catch (const btl::BTLMemoryMappedFileException& e) {
        btl::LogErr("An error occurred loading data for record set [%s]; %s",
                    recordSet.GetName().c_str(), e.what());
    }
}

void CInputHandlerPersist::CloseRecordSet(nvldata::CRecordSet& recordSet, bool deleteFile) {
    if (m_host == nullptr) return;
    CInputHandlerPersistTable* table = GetTable(recordSet);
    std::string path = table != nullptr ? table->GetPath() : std::string();
    recordSet.LocalData().Set(m_recordSetSlot, nullptr);
    if (!deleteFile) return;
    if (path.empty()) path = GetPersistenceFilePath(recordSet);
    std::error_code ec;
    if (!path.empty() && fs::exists(path, ec)) {
        btl::LogInfo("Deleting handler persistence file [%s] for record set [%s].", path.c_str(),
                     recordSet.GetName().c_str());
        fs::remove(path, ec);
    }
}

void CInputHandlerPersist::FinaliseRecordSetPersistence(nvldata::CRecordSet& recordSet) {
    CInputHandlerPersistTable* table = GetTable(recordSet);
    if (table == nullptr) {
        btl::LogErr("An error occurred loading data for record set [%s]; table not found",
                    recordSet.GetName().c_str());
        return;
    }
    try {
        if (m_checksumTimeoutMs > 0)
            table->SetDelayedChecksums(GetPerRecordSetBudgetMs());
        else
            table->ClearDelayedChecksums();
        table->Complete(m_host->GetPersistenceDestLayer());
        if (table->HasFile() &&
            (table->GetFileDataVersion() < m_host->GetCurrentPersistDataVersion(recordSet) ||
             table->GetTableSchema() < format::kCurrentSchema))
            ConsolidateTable(recordSet, false);
        m_host->OnPersistDataReallocated(recordSet);
    } catch (const btl::BTLMemoryMappedFileException& e) {
        btl::LogErr("An error occurred loading data for record set [%s]; %s",
                    recordSet.GetName().c_str(), e.what());
    }
}

void CInputHandlerPersist::FinaliseInputHandlerPersistence() {
    ForEachRecordSet(
        [&](nvldata::CRecordSet& recordSet) { FinaliseRecordSetPersistence(recordSet); });
    m_startup = false;
}

void CInputHandlerPersist::ConsolidateTable(nvldata::CRecordSet& recordSet,
                                            bool consolidateUtf8Storage) {
    if (m_host == nullptr) return;
    const std::string path = GetPersistenceFilePath(recordSet);
    if (path.empty()) return;
    const std::string oldPath = path + ".old";
    btl::LogInfo("Consolidating handler persistence table [%s]...", path.c_str());
    std::error_code ec;
    try {
        CInputHandlerPersistTable* old = GetTable(recordSet);
        bool oldMapped = false;
        if (old != nullptr) {
            oldMapped = old->MoveFileTo(oldPath);
            if (oldMapped && consolidateUtf8Storage) old->ConsolidateUtf8Storage();
        }
        std::map<std::string, std::uint64_t> rows;
        std::map<std::string, std::uint64_t> entries;
        if (old != nullptr) {
            recordSet.Records().ForEachItem([&](nvldata::CRecord& record) {
                rows[record.GetName()] = old->GetRecordRow(record);
                old->SetRecordRow(record, 0);
            });
            for (std::uint64_t fid = 0; fid < recordSet.GetFieldDefCount(); ++fid) {
                const nvldata::CFieldDef& def = recordSet.GetFieldDef(fid);
                entries[def.GetName()] = old->GetEntry(def);
                old->SetEntry(def, 0);
            }
        }
        std::unique_ptr<CInputHandlerPersistTable> table = NewTable(recordSet);
        table->PrepareCreate(path);
        table->Complete(m_host->GetPersistenceDestLayer());
        if (old != nullptr && oldMapped) {
            table->CopyFrom(*old, rows, entries);
        }
        if (m_checksumTimeoutMs > 0) table->SetDelayedChecksums(GetPerRecordSetBudgetMs());
        recordSet.LocalData().Set(m_recordSetSlot, table.release());
        m_host->OnPersistDataReallocated(recordSet);
        fs::remove(oldPath, ec);
    } catch (const btl::BTLMemoryMappedFileException& e) {
        btl::LogErr("An error occurred consolidating data for record set [%s]; %s",
                    recordSet.GetName().c_str(), e.what());
        recordSet.LocalData().Set(m_recordSetSlot, nullptr);
        fs::remove(oldPath, ec);
    }
}

unsigned char* CInputHandlerPersist::GetRecordPersistData(const nvldata::CRecordSet& recordSet,
                                                          const nvldata::CRecord& record) {
    CInputHandlerPersistTable* table = GetTable(recordSet);
    if (table == nullptr) return nullptr;
    if (table->GetState() == CInputHandlerPersistTable::eToBeCreated ||
        table->GetState() == CInputHandlerPersistTable::eOpened)
        table->Initialise();
    return table->GetRecordBlob(const_cast<nvldata::CRecord&>(record));
}

unsigned char* CInputHandlerPersist::GetFieldDefPersistData(const nvldata::CRecordSet& recordSet,
                                                            const nvldata::CFieldDef& fieldDef) {
    CInputHandlerPersistTable* table = GetTable(recordSet);
    if (table == nullptr) return nullptr;
    if (table->GetState() == CInputHandlerPersistTable::eToBeCreated ||
        table->GetState() == CInputHandlerPersistTable::eOpened)
        table->Initialise();
    return table->GetFieldDefBlob(fieldDef);
}

unsigned char* CInputHandlerPersist::GetFieldPersistData(const nvldata::CRecordSet& recordSet,
                                                         const nvldata::CRecord& record,
                                                         const nvldata::CFieldDef& fieldDef) {
    CInputHandlerPersistTable* table = GetTable(recordSet);
    if (table == nullptr) return nullptr;
    if (table->GetState() == CInputHandlerPersistTable::eToBeCreated ||
        table->GetState() == CInputHandlerPersistTable::eOpened)
        table->Initialise();
    return table->GetFieldBlob(const_cast<nvldata::CRecord&>(record), fieldDef);
}

void CInputHandlerPersist::FlushPersistentData(const nvldata::CRecordSet& recordSet) {
    if (CInputHandlerPersistTable* table = Ready(recordSet)) table->Flush();
}

void CInputHandlerPersist::UpdateRecordSetPersistChecksum(const nvldata::CRecordSet& recordSet) {
    if (CInputHandlerPersistTable* table = Ready(recordSet)) table->UpdateHeaderChecksum();
}

void CInputHandlerPersist::UpdateRecordPersistChecksum(const nvldata::CRecordSet& recordSet,
                                                       const nvldata::CRecord& record) {
    if (CInputHandlerPersistTable* table = Ready(recordSet))
        table->UpdateRowChecksum(const_cast<nvldata::CRecord&>(record));
}

void CInputHandlerPersist::DoTimerWork() {
    if (m_startup) return;
    ForEachRecordSet([&](nvldata::CRecordSet& recordSet) {
        CInputHandlerPersistTable* table = GetTable(recordSet);
        if (table == nullptr) return;
        try {
            table->DoTimerWork();
        } catch (const btl::BTLMemoryMappedFileException& e) {
            btl::LogErr("An error occurred storing data for record set [%s]; %s",
                        recordSet.GetName().c_str(), e.what());
        }
    });
}

// ---- notifications ----

void CInputHandlerPersist::OnRecordSetAdd(const nvldata::CHandler& handler,
                                          const nvldata::CRecordSet& recordSet) {
    if (m_host == nullptr || &handler != &m_host->GetPersistDataHandler()) return;
    const bool recreate =
        m_startup ? m_recreate : m_host->HasConfiguredRecordSet(recordSet.GetName());
    OpenRecordSet(Mutable(recordSet), recreate);
}

void CInputHandlerPersist::OnRecordSetRemove(const nvldata::CHandler& handler,
                                             const nvldata::CRecordSet& recordSet) {
    if (m_host == nullptr || &handler != &m_host->GetPersistDataHandler()) return;
    CloseRecordSet(Mutable(recordSet), m_host->IsHandlerRunning());
}

void CInputHandlerPersist::OnRecordAdd(const nvldata::CHandler& handler,
                                       const nvldata::CRecordSet& recordSet,
                                       nvldata::CRecord& record) {
    if (m_host == nullptr || &handler != &m_host->GetPersistDataHandler()) return;
    CInputHandlerPersistTable* table = GetTable(recordSet);
    if (table == nullptr) return;
    try {
        using T = CInputHandlerPersistTable;
        if (table->GetState() == T::eToBeCreated || table->GetState() == T::eOpened)
            table->Initialise();
        const T::EState state = table->GetState();
        if ((state != T::eCreated && state != T::eLoaded && state != T::eReady) ||
            !table->HasFile())
            return;
        const bool allocated = table->AttachRow(record);
        const auto& props = recordSet.Properties();
        if (!allocated && table->GetState() == T::eReady &&
            !props.IsNull(nvldata::CRecordSet::prop_FrameworkRecords) &&
            props.GetBool(nvldata::CRecordSet::prop_FrameworkRecords))
            table->LoadRecordValues(record, m_host->GetPersistenceDestLayer(), {});
    } catch (const btl::BTLMemoryMappedFileException& e) {
        btl::LogErr("An error occurred storing data for record set [%s]; %s",
                    recordSet.GetName().c_str(), e.what());
    }
}

void CInputHandlerPersist::OnRecordRemove(const nvldata::CHandler& handler,
                                          const nvldata::CRecordSet& recordSet,
                                          nvldata::CRecord& record) {
    if (m_host == nullptr || &handler != &m_host->GetPersistDataHandler()) return;
    if (!m_host->IsHandlerRunning()) return;
    if (CInputHandlerPersistTable* table = Ready(recordSet)) table->OnRecordRemoved(record);
}

void CInputHandlerPersist::OnFieldDefEdit(const nvldata::CHandler& handler,
                                          const nvldata::CRecordSet& recordSet,
                                          const nvldata::CFieldDef& fieldDef,
                                          nvldata::CFieldDef::PropIds id) {
    if (m_host == nullptr || &handler != &m_host->GetPersistDataHandler()) return;
    if (id != nvldata::CFieldDef::prop_Utf8StorageSize && id != nvldata::CFieldDef::prop_Length)
        return;
    CInputHandlerPersistTable* table = Ready(recordSet);
    if (table == nullptr || table->GetState() != CInputHandlerPersistTable::eReady) return;
    try {
        if (table->GetEntry(fieldDef) != 0)
            table->ResizeColumn(fieldDef);
        else
            table->AddFieldDefinition(fieldDef, true);
    } catch (const btl::BTLMemoryMappedFileException& e) {
        btl::LogErr("An error occurred storing data for record set [%s]; %s",
                    recordSet.GetName().c_str(), e.what());
    }
}

void CInputHandlerPersist::OnFieldDefRemove(const nvldata::CHandler& handler,
                                            const nvldata::CRecordSet& recordSet,
                                            const nvldata::CFieldDef& fieldDef) {
    if (m_host == nullptr || &handler != &m_host->GetPersistDataHandler()) return;
    if (!m_host->IsHandlerRunning()) return;
    if (CInputHandlerPersistTable* table = Ready(recordSet))
        table->RemoveFieldDefinition(fieldDef, true);
}

void CInputHandlerPersist::OnFieldUpdate(const nvldata::CRecordSet& recordSet,
                                         nvldata::CRecord& record,
                                         const nvldata::CFieldDef& fieldDef,
                                         const nvldata::CField& field, std::uint64_t layer) {
    if (m_host == nullptr || &recordSet.GetParent() != &m_host->GetPersistDataHandler()) return;
    CInputHandlerPersistTable* table = Ready(recordSet);
    if (table == nullptr) return;
    try {
        table->StoreFieldValue(field.GetValue(layer), record, fieldDef);
    } catch (const btl::BTLMemoryMappedFileException& e) {
        // A full disk while a row or column grows: the model keeps the value, the file not.
        btl::LogErr("An error occurred storing data for record set [%s]; %s",
                    recordSet.GetName().c_str(), e.what());
    }
}

}  // namespace nvlhand::ihpersist
