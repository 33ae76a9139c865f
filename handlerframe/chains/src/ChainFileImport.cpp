#include <Brantel/BTLDirectoryChangeNotifier.h>
#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLLogging.h>
#include <HandlerFrame/ChainFileImport.h>
#include <HandlerFrame/HandlerHelpers.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/Data.h>
#include <PlexaroCore/DataXactInfo.h>
#include <PlexaroCore/Field.h>
#include <PlexaroCore/FieldDef.h>
#include <PlexaroCore/Handler.h>
#include <PlexaroCore/Record.h>
#include <PlexaroCore/RecordSet.h>
#include <XmlConfigStore/ChainDirImportProps.h>
#include <XmlConfigStore/ChainFileImportProps.h>
#include <XmlConfigStore/PrivatePropertyXML.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace nvlhand::impl {

namespace {

std::uint64_t g_importSlot = static_cast<std::uint64_t>(-1);
constexpr std::uint64_t c_noField = static_cast<std::uint64_t>(-1);
constexpr const char* c_fieldPrefix = "REC_ID_";

CLogThrottle& MissingPositionFieldThrottle() {
    static CLogThrottle throttle("missing chain position field warnings", 9, 300);
    return throttle;
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
CChainFileImportManager::CChainFileImportManager(IChainHost& host, btl::BTLEventManager* evtMgr)
    : m_host(host),
      m_data(host.GetDataModel()),
      m_evtMgr(evtMgr),
      m_recordSetSlot(m_data.RecordSetLocalDataRegistrar().Register()),
      m_recordSlot(m_data.RecordLocalDataRegistrar().Register()) {
    g_importSlot = m_recordSetSlot;
}

CChainFileImportManager::~CChainFileImportManager() {
    DropDirWatcher();
    // The imports refer to the manager: they go with it.
    for (CChainFileImport* import : std::set<CChainFileImport*>(m_all)) {
        import->GetRecordSet().LocalData().Detach(m_recordSetSlot);
        delete import;
    }
}

std::uint64_t CChainFileImportManager::GetChainFileImportLocalDataId() {
    return g_importSlot;
}

void CChainFileImportManager::Reconfigure(const nvlcfg::CHandler& handler) {
    CChainDirImportProps props;
    if (!handler.Properties().IsPropertyNull(nvlcfg::CHandler::ChainImport)) {
        try {
            CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(&props, &handler,
                                                                  nvlcfg::CHandler::ChainImport);
        } catch (const std::exception& e) {
            btl::LogErr("Chain import settings of handler [%s] could not be read - %s",
                        handler.GetName().c_str(), e.what());
        }
    }
    ChainDirImportSettings settings;
    settings.enabled = props.GetConfig().enabled;
    settings.directory = props.GetConfig().directory;
    Reconfigure(settings);
}

void CChainFileImportManager::Reconfigure(const ChainDirImportSettings& settings) {
    m_settings = settings;
    DropDirWatcher();
    if (!m_settings.enabled || m_evtMgr == nullptr) return;
    auto watcher = std::make_unique<btl::BTLDirectoryChangeNotifier>();
    if (!watcher->Create(m_settings.directory, true,
                         btl::FILE_NOTIFY_CHANGE_FILE_NAME | btl::FILE_NOTIFY_CHANGE_LAST_WRITE))
        return;  // logged; imports poll their files on every tick instead
    if (!m_evtMgr->RegisterObject(watcher.get(), this)) {
        btl::LogErr("Chain import folder [%s] cannot be watched; its files are checked every tick",
                    m_settings.directory.c_str());
        return;
    }
    m_watcher = std::move(watcher);
}

bool CChainFileImportManager::HasWorkingDirWatcher() const {
    return m_watcher != nullptr && m_watcher->IsOK();
}

void CChainFileImportManager::DropDirWatcher() {
    if (!m_watcher) return;
    if (m_evtMgr != nullptr) {
        m_evtMgr->UnregisterObject(m_watcher.get());
        m_evtMgr->DeferDelete(m_watcher.release());
    } else {
        m_watcher.reset();
    }
}

void CChainFileImportManager::ReconfigureRecordSet(nvldata::CHandler& dataHandler,
                                                   const nvlcfg::CRecordSet& recordSet) {
    nvldata::CRecordSet* rs = dataHandler.RecordSets().FindByName(recordSet.GetName());
    if (rs == nullptr) return;
    std::string xml;
    if (!recordSet.Properties().IsPropertyNull(nvlcfg::CRecordSet::ChainFileImport))
        xml = recordSet.Properties().GetPropertyString(nvlcfg::CRecordSet::ChainFileImport);
    ReconfigureRecordSet(*rs, xml);
}

void CChainFileImportManager::ReconfigureRecordSet(nvldata::CRecordSet& recordSet,
                                                   const std::string& settingsXml) {
    CChainFileImport* import = GetImport(recordSet);
    if (import == nullptr) {
        import = new CChainFileImport(*this, recordSet);
        recordSet.LocalData().Set(m_recordSetSlot, import);
        m_all.insert(import);
    }
    CChainFileImportProps props;
    try {
        CPrivatePropertyXML().XmlConfigStoretoPrivateProperty(&props, settingsXml);
    } catch (const std::exception& e) {
        btl::LogErr("Chain file import settings of record set [%s] could not be read - %s",
                    recordSet.GetName().c_str(), e.what());
        props.SetConfig(CChainFileImportProps::Config());
    }
    const CChainFileImportProps::Config& c = props.GetConfig();
    ChainFileImportSettings settings;
    settings.enabled = c.enabled;
    settings.file = c.file;
    settings.updateOnFileChange = c.updateOnFileChange;
    settings.pollPeriod = c.pollPeriod;
    settings.ignoreFirstRow = c.ignoreFirstRow;
    settings.namesColumn = c.namesColumn;
    import->Load(settings);
}

CChainFileImport* CChainFileImportManager::GetImport(const nvldata::CRecordSet& rs) const {
    return dynamic_cast<CChainFileImport*>(rs.LocalData().Get(m_recordSetSlot));
}

void CChainFileImportManager::OnTimer() {
    if (!m_settings.enabled || m_timers.empty()) return;
    // An import's tick may reconfigure nothing but itself; walk a copy all the same.
    for (CChainFileImport* import : std::list<CChainFileImport*>(m_timers)) import->OnTimer();
}

bool CChainFileImportManager::OnObjectSignalled(const btl::IBTLKernelObject* object) {
    if (m_watcher == nullptr || object != m_watcher.get()) return true;
    m_watcher->ResetChangeEvent();
    for (CChainFileImport* import : std::list<CChainFileImport*>(m_watchers)) import->CheckFile();
    return true;
}

void CChainFileImportManager::ReParseChainFile(nvldata::CRecordSet& recordSet) {
    if (CChainFileImport* import = GetImport(recordSet)) import->ReParseChainFile();
}

void CChainFileImportManager::FieldIdsModified(nvldata::CRecordSet& recordSet) {
    if (CChainFileImport* import = GetImport(recordSet)) import->MarkFieldIdsDirty();
}

void CChainFileImportManager::RegisterFileWatcher(CChainFileImport& import) {
    m_watchers.push_back(&import);
}
void CChainFileImportManager::RegisterTimer(CChainFileImport& import) {
    m_timers.push_back(&import);
}
void CChainFileImportManager::DeregisterFileImport(CChainFileImport& import) {
    m_watchers.remove(&import);
    m_timers.remove(&import);
}

void CChainFileImportManager::ForgetImport(CChainFileImport& import) {
    DeregisterFileImport(import);
    m_all.erase(&import);
}

void CChainFileImportManager::OpenTransaction() {
    if (m_xactOpen || m_data.IsXactInProgress()) return;
    m_data.XactBegin(nvldata::CDataXactInfo::type_Unknown, nullptr, 0);
    m_xactOpen = true;
}

void CChainFileImportManager::CloseTransaction() {
    if (!m_xactOpen) return;
    m_xactOpen = false;
    m_data.XactEnd();
}

void CChainFileImportManager::GetChainConfig(nvldata::CRecordSet& rs, ChainConfig& config) {
    m_host.OnGetChainConfig(rs, config);
}

std::string CChainFileImportManager::DecorateRecordName(const std::string& name,
                                                        nvldata::CRecordSet& rs) {
    return m_host.DecorateRecordName(name, rs);
}

// ---------------------------------------------------------------------------------------------
CChainFileImport::CChainFileImport(CChainFileImportManager& manager, nvldata::CRecordSet& rs)
    : m_manager(manager), m_recordSet(rs) {}

CChainFileImport::~CChainFileImport() {
    m_manager.ForgetImport(*this);
}

void CChainFileImport::Load(const ChainFileImportSettings& settings) {
    m_settings = settings;
    if (m_settings.enabled != m_enabledInUse) {
        DoSnapshotTidy(true);
        m_enabledInUse = m_settings.enabled;
    }
    if (m_settings.file != m_fileName) {
        DoSnapshotTidy(true);
        m_fileName = m_settings.file;
        m_lastFileTime = 0;
        m_retryCount = 0;
        m_pollCountdown = 0;
    }
    m_manager.DeregisterFileImport(*this);
    if (!m_settings.enabled) return;
    if (FullPath().empty()) {
        btl::LogErr(
            "Chain import file [%s] of record set [%s] is not a file of folder [%s]; "
            "it is not read",
            m_fileName.c_str(), m_recordSet.GetName().c_str(), m_manager.GetDirectory().c_str());
        return;
    }
    m_manager.RegisterTimer(*this);
    if (m_settings.updateOnFileChange) m_manager.RegisterFileWatcher(*this);
    Initialise();
}

void CChainFileImport::Initialise() {
    if (m_startPending) {
        m_startPending = false;
        Start();
    } else {
        m_startPending = true;
    }
}

void CChainFileImport::Start() {
    if (ParseChainImportFile())
        ClearFileRetry();
    else
        SetFileRetry();
    std::int64_t seconds = 0;
    if (ReadFileTime(seconds))
        m_lastFileTime = seconds;
    else
        SetFileRetry();
}

std::string CChainFileImport::FullPath() const {
    namespace fs = std::filesystem;
    if (m_fileName.empty()) return {};
    std::string name = m_fileName;
    for (char& c : name)
        if (c == '\\') c = '/';
    const fs::path relative = fs::path(name).lexically_normal();
    if (relative.is_absolute() || relative.empty() || *relative.begin() == ".." ||
        relative.filename().empty())
        return {};
    std::string folder = m_manager.GetDirectory();
    for (char& c : folder)
        if (c == '\\') c = '/';
    return (fs::path(folder) / relative).string();
}

bool CChainFileImport::ReadFileTime(std::int64_t& seconds) const {
    const std::string path = FullPath();
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    seconds = static_cast<std::int64_t>(info.st_mtime);
    return true;
}

void CChainFileImport::CheckFile() {
    std::int64_t seconds = 0;
    if (!ReadFileTime(seconds)) {
        SetFileRetry();
        return;
    }
    ClearFileRetry();
    if (m_lastFileTime < seconds) {
        OnFileChange();
        m_lastFileTime = seconds;
    }
}

void CChainFileImport::OnFileChange() {
    if (ParseChainImportFile()) {
        ClearFileRetry();
        DoSnapshotTidy(false);
    } else {
        SetFileRetry();
    }
}

void CChainFileImport::SetFileRetry() {
    if (m_retryCount < 3) {
        ++m_retryCount;
    } else {
        btl::LogWarn("Unable to open chain import file %s - will retry shortly",
                     (m_manager.GetDirectory() + "/" + m_fileName).c_str());
        m_retryCount = 0;
    }
    m_retryPending = true;
}

void CChainFileImport::ClearFileRetry() {
    m_retryPending = false;
    m_retryCount = 0;
}

void CChainFileImport::OnTimer() {
    if (m_startPending) {
        m_startPending = false;
        Start();
        return;
    }
    if (m_reread) {
        m_reread = false;
        OnFileChange();
        return;
    }
    const bool retry = m_retryPending;
    m_retryPending = false;
    if (!m_settings.updateOnFileChange) {
        if (--m_pollCountdown <= 0) {
            m_pollCountdown = m_settings.pollPeriod;
            CheckFile();
            return;
        }
    } else if (!m_manager.HasWorkingDirWatcher()) {
        // Without a working folder watch a changed file is found by looking at every tick.
        CheckFile();
        return;
    }
    if (retry) CheckFile();
}

std::vector<std::string> CChainFileImport::ParseCSVLine(const std::string& line) {
    std::vector<std::string> fields;
    std::string current;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.push_back(Trim(current));
            current.clear();
        } else {
            current += c;
        }
    }
    fields.push_back(Trim(current));
    return fields;
}

bool CChainFileImport::ParseChainImportFile() {
    m_order.clear();
    const std::string path = FullPath();
    btl::LogMsg("Opening chain import file [%s]", m_fileName.c_str());
    std::ifstream in;
    if (!path.empty()) in.open(path);
    if (!in.is_open()) return false;

    const std::uint64_t recordSlot = m_manager.GetRecordDataId();
    m_recordSet.Records().ForEachItem([&](nvldata::CRecord& record) {
        if (auto* data = dynamic_cast<CChainFileImportRec*>(record.LocalData().Get(recordSlot)))
            data->seen = false;
    });

    int counted = 0;
    bool first = true;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (first && m_settings.ignoreFirstRow) {
            first = false;
            continue;
        }
        first = false;
        std::vector<std::string> fields = ParseCSVLine(line);
        const std::int32_t column = m_settings.namesColumn;
        if (column < 1 || static_cast<std::size_t>(column) > fields.size()) {
            btl::LogErr("Unable to extract record name.  Record column not present");
            continue;
        }
        const std::string name =
            m_manager.DecorateRecordName(fields[static_cast<std::size_t>(column - 1)], m_recordSet);
        fields.erase(fields.begin() + (column - 1));

        nvldata::CRecord* record = name.empty() ? nullptr : m_recordSet.Records().FindByName(name);
        if (record == nullptr) {
            if (!m_recordSet.IsDynamicRecordAddAllowed()) {
                btl::LogErr("Cannot add record [%s], Maximum chain length exceeded.", name.c_str());
                continue;
            }
            if (name.empty()) {
                btl::LogErr("Empty record name encountered");
                continue;
            }
            try {
                m_manager.OpenTransaction();
                record = &m_recordSet.Records().Add(name);
            } catch (const std::exception& e) {
                btl::LogErr("Add record cause exception");
                btl::LogDbg("Record [%s] refused: %s", name.c_str(), e.what());
                continue;
            }
        }
        ++counted;
        m_order.push_back(record);
        if (m_columnMapDirty) BuildFieldIds();
        UpdateRecord(*record, fields);
    }
    if (counted == 0) btl::LogWarn("File %s did not contain any record names", m_fileName.c_str());
    PopulatePositionFields();
    m_manager.CloseTransaction();
    return true;
}

void CChainFileImport::UpdateRecord(nvldata::CRecord& record,
                                    const std::vector<std::string>& values) {
    const std::uint64_t slot = m_manager.GetRecordDataId();
    auto* data = dynamic_cast<CChainFileImportRec*>(record.LocalData().Get(slot));
    if (data == nullptr) {
        data = new CChainFileImportRec();
        record.LocalData().Set(slot, data);
    }
    data->seen = true;
    std::vector<std::string> remembered = values;
    for (std::size_t column = 0; column < values.size(); ++column) {
        if (column < data->values.size() && data->values[column] == values[column]) continue;
        const std::uint64_t fid = GetFieldId(column);
        if (fid == c_noField) {
            remembered[column].clear();
            continue;
        }
        try {
            m_manager.OpenTransaction();
            record.GetField(fid).SetValueString(CChainFileImportManager::GetTargetLayer(),
                                                values[column], nvldata::CValue::orh_ASCII);
        } catch (const std::exception& e) {
            btl::LogErr("Chain import value of record [%s] column %d refused - %s",
                        record.GetName().c_str(), static_cast<int>(column + 1), e.what());
            remembered[column].clear();
        }
    }
    data->values = std::move(remembered);
}

void CChainFileImport::BuildFieldIds() {
    m_columnMap.clear();
    const std::size_t prefixLength = std::char_traits<char>::length(c_fieldPrefix);
    m_recordSet.FieldDefs().ForEachItem([&](const nvldata::CFieldDef& def) {
        const std::string& name = def.GetName();
        if (name.compare(0, prefixLength, c_fieldPrefix) != 0 || !def.IsValidID()) return;
        const long number = std::strtol(name.c_str() + prefixLength, nullptr, 10);
        if (number >= 1) m_columnMap.emplace(static_cast<std::uint64_t>(number - 1), def.GetID());
    });
    m_columnMapDirty = false;
}

std::uint64_t CChainFileImport::GetFieldId(std::uint64_t column) const {
    auto it = m_columnMap.find(column);
    return it != m_columnMap.end() ? it->second : c_noField;
}

void CChainFileImport::PopulatePositionFields() {
    ChainConfig config;
    m_manager.GetChainConfig(m_recordSet, config);
    const bool withIndex = config.populateDynRecIndex;
    // Page and row need a positive page length; without one they are left alone.
    const bool withPage = config.firstPage >= 0 && config.rowsPerPage > 0;
    if (!withIndex && !withPage) return;
    auto lookup = [this](bool wanted, const char* name) -> const nvldata::CFieldDef* {
        if (!wanted) return nullptr;
        const nvldata::CFieldDef* def = m_recordSet.FieldDefs().FindByName(name);
        if (def == nullptr && MissingPositionFieldThrottle().ShouldLog())
            btl::LogWarn("Record set [%s] has no field [%s] so position value cannot be populated",
                         m_recordSet.GetName().c_str(), name);
        return def;
    };
    const nvldata::CFieldDef* index = lookup(withIndex, "DYN_REC_INDEX");
    const nvldata::CFieldDef* page = lookup(withPage, "ABSOLUTE_PAGE");
    const nvldata::CFieldDef* row = lookup(withPage, "ABSOLUTE_ROW");
    if (index == nullptr && page == nullptr && row == nullptr) return;
    m_manager.OpenTransaction();
    const std::uint64_t layer = CChainFileImportManager::GetTargetLayer();
    std::int32_t i = 0;
    for (nvldata::CRecord* record : m_order) {
        try {
            if (index != nullptr) record->GetField(*index).SetValueLong(layer, i);
            if (page != nullptr)
                record->GetField(*page).SetValueLong(layer,
                                                     i / config.rowsPerPage + config.firstPage);
            if (row != nullptr)
                record->GetField(*row).SetValueLong(layer,
                                                    i % config.rowsPerPage + config.firstRow);
        } catch (const std::exception& e) {
            btl::LogErr("Numbering of record set [%s] record [%s] failed - %s",
                        m_recordSet.GetName().c_str(), record->GetName().c_str(), e.what());
        }
        ++i;
    }
    m_manager.CloseTransaction();
}

void CChainFileImport::DoSnapshotTidy(bool removeAll) {
    std::vector<std::string> names;
    const std::uint64_t slot = m_manager.GetRecordDataId();
    m_recordSet.Records().ForEachItem([&](nvldata::CRecord& record) {
        auto* data = dynamic_cast<CChainFileImportRec*>(record.LocalData().Get(slot));
        if (removeAll || data == nullptr || !data->seen) names.push_back(record.GetName());
    });
    if (names.empty()) return;
    m_manager.OpenTransaction();
    for (const std::string& name : names) {
        try {
            m_recordSet.Records().Remove(name);
        } catch (const std::exception& e) {
            btl::LogErr("Chain import could not remove record [%s] - %s", name.c_str(), e.what());
        }
    }
    m_manager.CloseTransaction();
}

}  // namespace nvlhand::impl
