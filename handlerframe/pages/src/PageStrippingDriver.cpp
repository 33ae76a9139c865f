#include <Brantel/BTLLogging.h>
#include <HandlerFrame/PageStrippingDriver.h>
#include <PLXPageStripEngine/ExtractRules.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/ConfigDataSync.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/Data.h>
#include <PlexaroCore/DataXactInfo.h>
#include <PlexaroCore/Field.h>
#include <PlexaroCore/FieldDef.h>
#include <PlexaroCore/Handler.h>
#include <PlexaroCore/Record.h>
#include <PlexaroCore/RecordSet.h>

#include <filesystem>
#include <vector>

namespace nvlhand::impl {

namespace {

// The handler name as one folder-name component: separators cannot lead elsewhere.
std::string FolderSafe(std::string name) {
    for (char& c : name)
        if (c == '/' || c == '\\') c = '_';
    return name;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
int CPageStrippingDriver::CPageUpdate::MoveNext() {
    if (m_exhausted) return 0;
    if (m_beforeFirst) {
        m_beforeFirst = false;
        m_position = changedFields.begin();
    } else if (m_position != changedFields.end()) {
        ++m_position;
    }
    if (m_position == changedFields.end()) m_exhausted = true;
    return m_exhausted ? 0 : 1;
}

int CPageStrippingDriver::CPageUpdate::GetFragment(int& row, int& column, qz::QZString& text) {
    if (record == nullptr || m_beforeFirst || m_position == changedFields.end()) return 0;
    const std::uint64_t fid = *m_position;
    try {
        const nvldata::CRecordSet& rs = record->GetParent();
        const nvldata::CFieldDef& def = rs.GetFieldDef(fid);
        row = def.Properties().GetPropertyLong(nvldata::CFieldDef::prop_Row) - 1;
        column = 0;
        std::string buffer;
        const std::string& value = record->GetField(fid).GetFlattenedValueString(buffer, 0);
        text = qz::QZString(value.data(), value.size());
        return 1;
    } catch (const std::exception& e) {
        btl::LogWarn(
            "Page Stripping Driver failed to deliver updated page row to page stripping engine "
            "(record set [%s], record [%s], fid [%d] - %s",
            record->GetParent().GetName().c_str(), record->GetName().c_str(), static_cast<int>(fid),
            e.what());
        return 0;
    }
}

void CPageStrippingDriver::CPageUpdate::Reset() {
    m_exhausted = false;
    m_beforeFirst = true;
}

// ---------------------------------------------------------------------------------------------
CPageStrippingDriver::CPageStrippingDriver(IChainHost& host)
    : m_host(host), m_handler(host.GetDataHandler()), m_inputLayer(IChainHost::GetInputLayer()) {
    const std::string folder =
        nvlconst::GetFileLocationCache() + "/" + FolderSafe(host.GetHandlerName()) + "-PAGEIMG";
    CPageImageData::SetPersistDir(folder.c_str());
    std::error_code ignored;  // an existing folder is fine; a failure shows when writing
    std::filesystem::create_directories(folder, ignored);
    CExtractRuleManager::Initialize();
    m_host.GetDataModel().GetChangeNotifier().RegisterXact(*this);
}

CPageStrippingDriver::~CPageStrippingDriver() {
    try {
        m_host.GetDataModel().GetChangeNotifier().DeregisterXact(*this);
    } catch (...) {
    }
    for (auto& [name, entry] : m_recordSets)
        if (entry.source != nullptr) entry.source->GetChangeNotifier().DeregisterValues(*this, 0);
    CExtractRuleManager::Shutdown();
}

void CPageStrippingDriver::OnRecordSetPageStrippingChanged(const nvlcfg::CRecordSet& recordSet) {
    OnRecordSetPageStrippingChanged(recordSet, m_host.GetRecordSetConfig(recordSet).pageStripping);
}

void CPageStrippingDriver::OnRecordSetPageStrippingChanged(const nvlcfg::CRecordSet& recordSet,
                                                           const PageStrippingSettings& settings) {
    if (!IsPageStrippingWanted(settings)) {
        RemoveRecordSet(recordSet);
        return;
    }
    PageStrippedRecordSet& entry = m_recordSets[recordSet.GetName()];
    entry.settings = settings;
    if (entry.configRecordSet == nullptr) CreateSourceRecordSet(recordSet, entry);
    entry.reconfigurationPending = true;
}

void CPageStrippingDriver::RemoveRecordSet(const nvlcfg::CRecordSet& recordSet) {
    auto it = m_recordSets.find(recordSet.GetName());
    if (it == m_recordSets.end()) return;
    TearDownRecordSet(it->first, it->second);
    m_recordSets.erase(it);
}

void CPageStrippingDriver::ApplyPendingReconfigurations() {
    for (auto& [name, entry] : m_recordSets) {
        if (!entry.reconfigurationPending) continue;
        entry.reconfigurationPending = false;
        ReconfigureRecordSet(name, entry);
    }
}

nvldata::CRecordSet* CPageStrippingDriver::GetDestinationRecordSet(
    const nvldata::CRecordSet& source) const {
    const std::string& name = source.GetName();
    const std::string prefix = c_sourcePrefix;
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return nullptr;
    auto it = m_recordSets.find(name.substr(prefix.size()));
    return it != m_recordSets.end() ? it->second.destination : nullptr;
}

void CPageStrippingDriver::CreateSourceRecordSet(const nvlcfg::CRecordSet& recordSet,
                                                 PageStrippedRecordSet& entry) {
    using R = nvldata::CRecordSet;
    entry.configRecordSet = &recordSet;
    const std::string& name = recordSet.GetName();
    const std::string sourceName = c_sourcePrefix + name;
    if (m_handler == nullptr) m_handler = m_host.GetDataHandler();
    if (m_handler == nullptr) return;
    entry.destination = m_handler->RecordSets().FindByName(name);
    try {
        nvldata::CScopedDataXact xact(m_host.GetDataModel(), nvldata::CDataXactInfo::type_Unknown);
        R& source = m_handler->RecordSets().Add(sourceName);
        auto& props = source.Properties();
        props.SetPropertyString(R::prop_Comment,
                                "Source pages for page-stripped record set [" + name + "]", true);
        props.SetPropertyBool(R::prop_PageBased, true, true);
        props.SetPropertyBool(R::prop_DynamicRecords, false, true);
        props.SetPropertyBool(R::prop_DynamicFields, false, true);
        props.SetPropertyBool(R::prop_UsesPageFormatting, false, true);
        props.SetPropertyBool(R::prop_UsesPageStripping, false, true);
        props.SetPropertyBool(R::prop_FrameworkRecords, true, true);
        props.SetPropertyBool(R::prop_RunTimeCreated, true, true);
        props.SetPropertyString(R::prop_ServedRecordSet, name, true);
        entry.reconfigurationPending = true;
        source.GetChangeNotifier().RegisterValues(*this, 0);
        entry.source = &source;
    } catch (const std::exception& e) {
        btl::LogErr(
            "Page stripping driver failed to create record set [%s] to contain source pages for "
            "[%s] - %s",
            sourceName.c_str(), name.c_str(), e.what());
    }
}

void CPageStrippingDriver::ReconfigureRecordSet(const std::string& name,
                                                PageStrippedRecordSet& entry) {
    // Without a source pages record set there is nothing the engine could be fed from.
    if (entry.source == nullptr) {
        btl::LogErr("Page stripping of record set [%s] is off: it has no source pages record set",
                    name.c_str());
        return;
    }
    nvldata::CRecordSet& source = *entry.source;
    {
        if (m_update.record != nullptr && &m_update.record->GetParent() == &source) {
            m_update.record = nullptr;
            m_update.changedFields.clear();
        }
        std::vector<std::string> pages;
        source.Records().ForEachItem([&](nvldata::CRecord& r) { pages.push_back(r.GetName()); });
        nvldata::CScopedDataXact xact(m_host.GetDataModel(), nvldata::CDataXactInfo::type_Unknown);
        try {
            for (const std::string& page : pages) source.Records().Remove(page);
        } catch (const std::exception& e) {
            btl::LogErr("Page stripping driver failed to remove old page - %s", e.what());
        }
    }
    if (entry.pageGroupAdded) {
        m_engine.DropPageGroup(name.c_str());
        entry.pageGroupAdded = false;
    }
    ClearDestinationRecordSet(entry.destination);

    const CPageStripDef* def =
        m_engine.AddPageGroupConfiguration(name.c_str(), entry.settings.definitionFile,
                                           entry.settings.binaryConfig, entry.settings.pages, 0);
    if (def == nullptr) {
        btl::LogErr(
            "Page stripping of record set [%s] is off: its page strip configuration was "
            "refused",
            name.c_str());
        return;
    }
    entry.pageGroupAdded = true;
    try {
        nvldata::CScopedDataXact xact(m_host.GetDataModel(), nvldata::CDataXactInfo::type_Unknown);
        nvldata::CConfigDataSync::CreatePageRows(def->GetWidth(), def->GetHeight(), source);
    } catch (const std::exception& e) {
        btl::LogErr(
            "Page stripping driver failed to create appropriate page rows in source page record "
            "set - %s",
            e.what());
    }
    m_host.FinaliseRecordSetPersistence(source);
    m_host.OnNotifyPageStrippingSourceRecordSet(source, entry.destination, def->GetWidth(),
                                                def->GetHeight());
    nvldata::CScopedDataXact xact(m_host.GetDataModel(), nvldata::CDataXactInfo::type_Unknown);
    try {
        for (const std::string& page : entry.settings.pages) source.Records().Add(page);
    } catch (const std::exception& e) {
        btl::LogErr("Page stripping driver failed to add page - %s", e.what());
    }
}

void CPageStrippingDriver::ClearDestinationRecordSet(nvldata::CRecordSet* destination) {
    if (destination == nullptr) return;
    nvldata::CScopedDataXact xact(m_host.GetDataModel(), nvldata::CDataXactInfo::type_Unknown);
    while (destination->Records().GetCount() != 0) {
        nvldata::CRecord& first = *destination->Records().begin();
        destination->Records().Remove(first.GetName());
    }
}

void CPageStrippingDriver::TearDownRecordSet(const std::string& name,
                                             PageStrippedRecordSet& entry) {
    if (entry.pageGroupAdded) {
        m_engine.DropPageGroup(name.c_str());
        entry.pageGroupAdded = false;
    }
    ClearDestinationRecordSet(entry.destination);
    if (entry.source == nullptr) return;
    const std::string sourceName = entry.source->GetName();
    try {
        entry.source->GetChangeNotifier().DeregisterValues(*this, 0);
        if (m_update.record != nullptr && &m_update.record->GetParent() == entry.source) {
            m_update.record = nullptr;
            m_update.changedFields.clear();
        }
        entry.source = nullptr;
        nvldata::CScopedDataXact xact(m_host.GetDataModel(), nvldata::CDataXactInfo::type_Unknown);
        m_handler->RecordSets().Remove(sourceName);
    } catch (const std::exception& e) {
        btl::LogWarn("Page stripping driver failed to remove record set [%s] - %s",
                     sourceName.c_str(), e.what());
    }
}

void CPageStrippingDriver::OnFieldUpdate(const nvldata::CRecordSet&, nvldata::CRecord& record,
                                         const nvldata::CFieldDef& fieldDef, const nvldata::CField&,
                                         std::uint64_t) {
    if (m_update.record != &record) {
        if (m_update.record != nullptr) ApplyPendingPage();
        m_update.record = &record;
        m_update.changedFields.clear();
        m_update.Reset();
    }
    m_update.changedFields.insert(fieldDef.GetID());
    m_update.Reset();
}

void CPageStrippingDriver::OnXactEnding(const nvldata::CData&) {
    if (m_update.record != nullptr) ApplyPendingPage();
}

void CPageStrippingDriver::ApplyPendingPage() {
    nvldata::CRecord* record = m_update.record;
    m_update.Reset();
    m_engine.ApplyPageUpdate(record->GetName().c_str(), &m_update, this);
    m_update.record = nullptr;
    m_update.changedFields.clear();
    m_update.Reset();
}

nvldata::CRecordSet& CPageStrippingDriver::Destination(const char* name) const {
    return m_handler->RecordSets().GetByName(name);
}

void CPageStrippingDriver::OnPSAdd(const char* recordSet, const char* record) {
    try {
        Destination(recordSet).Records().Add(record);
    } catch (const std::exception& e) {
        btl::LogErr("Page stripping OnPSAdd( %s, %s ) failed - %s", recordSet, record, e.what());
    }
}

void CPageStrippingDriver::OnPSDrop(const char* recordSet, const char* record) {
    try {
        Destination(recordSet).Records().Remove(record);
    } catch (const std::exception& e) {
        btl::LogErr("Page stripping OnPSDrop( %s, %s ) failed - %s", recordSet, record, e.what());
    }
}

void CPageStrippingDriver::OnPSData(const char* recordSet, const char* record, const char* field,
                                    const char* value) {
    try {
        Destination(recordSet).Records().GetByName(record).GetField(field).SetValueASCIIString(
            m_inputLayer, value);
    } catch (const std::exception& e) {
        btl::LogErr("Page stripping OnPSData( %s, %s, %s, %s ) failed - %s", recordSet, record,
                    field, value, e.what());
    }
}

}  // namespace nvlhand::impl
