#include <Brantel/BTLLogging.h>
#include <HandlerFrame/ChainSubscriber.h>
#include <HandlerFrame/HandlerChainHost.h>
#include <HandlerFrame/HandlerHelpers.h>
#include <HandlerFrame/PFSEngineWithChainSnapping.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/Data.h>
#include <PlexaroCore/DataXactInfo.h>
#include <PlexaroCore/Field.h>
#include <PlexaroCore/FieldDef.h>
#include <PlexaroCore/Handler.h>
#include <PlexaroCore/LocalData.h>
#include <PlexaroCore/Record.h>
#include <PlexaroCore/RecordSet.h>
#include <Strandel/QZDlists.h>

#include <ctime>

namespace nvlhand {

namespace {

std::string Text(const qz::QZString& s) {
    return std::string(s.data(), s.length());
}

// Hands a list of (name, value) pairs to a record token.
void Deliver(CPFSRecordToken* token, const std::vector<std::pair<std::string, std::string>>& v) {
    std::vector<legacy::CFieldValue> values;
    values.reserve(v.size());
    for (const auto& [name, value] : v)
        values.emplace_back(qz::QZString(name.data(), name.size()),
                            qz::QZString(value.data(), value.size()));
    qz::TPtrDlist<legacy::CFieldValue> list;
    for (legacy::CFieldValue& value : values) list.append(&value);
    token->OnRecordUpdate(list);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
struct CPFSEngineWithChainSnapping::CUpdateHandler::CPFSRecInfo : nvlcmn::ILocalData {
    std::set<CPFSRecordToken*> tokens;
    bool timestamp = false;
};

CPFSEngineWithChainSnapping::CUpdateHandler::CUpdateHandler(nvldata::CData& data,
                                                            std::uint64_t layer,
                                                            EFlatteningType type)
    : m_data(data),
      m_layer(layer),
      m_type(type),
      m_slot(data.RecordLocalDataRegistrar().Register()) {
    m_data.GetChangeNotifier().RegisterXact(*this);
}

CPFSEngineWithChainSnapping::CUpdateHandler::~CUpdateHandler() {
    m_data.GetChangeNotifier().DeregisterXact(*this);
    m_pending.clear();
}

std::string CPFSEngineWithChainSnapping::CUpdateHandler::FlattenedText(const nvldata::CField& field,
                                                                       std::uint64_t layer) const {
    std::string out;
    switch (m_type) {
        case FlattenToKOBS:
            GetFieldStringFlattenedToKOBS(out, field, layer);
            break;
        case FlattenToANSI:
            GetFieldStringFlattenedToANSI(out, field, layer);
            break;
        default: {
            std::string buffer;
            out = field.GetFlattenedValueString(buffer, layer);
        }
    }
    return out;
}

void CPFSEngineWithChainSnapping::CUpdateHandler::Subscribe(nvldata::CRecord& record,
                                                            CPFSRecordToken* token,
                                                            bool timestamp) {
    auto* info = dynamic_cast<CPFSRecInfo*>(record.LocalData().Get(m_slot));
    if (info == nullptr) {
        info = new CPFSRecInfo();
        record.LocalData().Set(m_slot, info);
    }
    info->timestamp = timestamp;
    info->tokens.insert(token);
    Values initial;
    const nvldata::CRecordSet& rs = record.GetParent();
    for (std::uint64_t fid = 0; fid < rs.GetFieldDefCount(); ++fid) {
        if (!record.IsFieldAllocated(fid)) continue;
        const nvldata::CField& field = record.GetField(fid);
        if (field.GetValue(m_layer).GetType() == nvldata::CValue::type_Unpopulated) continue;
        initial.emplace_back(rs.GetFieldDef(fid).GetName(), FlattenedText(field, m_layer));
    }
    if (!initial.empty()) Deliver(token, initial);
}

bool CPFSEngineWithChainSnapping::CUpdateHandler::Unsubscribe(nvldata::CRecord& record,
                                                              CPFSRecordToken* token) {
    auto* info = dynamic_cast<CPFSRecInfo*>(record.LocalData().Get(m_slot));
    if (info == nullptr) return true;
    info->tokens.erase(token);
    if (!info->tokens.empty()) return true;
    m_pending.erase(info);
    return false;
}

void CPFSEngineWithChainSnapping::CUpdateHandler::OnFieldUpdate(const nvldata::CRecordSet&,
                                                                nvldata::CRecord& record,
                                                                const nvldata::CFieldDef& fieldDef,
                                                                const nvldata::CField& field,
                                                                std::uint64_t layer) {
    auto* info = dynamic_cast<CPFSRecInfo*>(record.LocalData().Get(m_slot));
    if (info == nullptr) return;
    m_pending[info].emplace_back(fieldDef.GetName(), FlattenedText(field, layer));
}

void CPFSEngineWithChainSnapping::CUpdateHandler::OnXactEnding(const nvldata::CData&) {
    if (m_pending.empty()) return;
    auto pending = std::move(m_pending);
    m_pending.clear();
    for (auto& [info, values] : pending) {
        if (info->timestamp) {
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            char text[16];
            std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min,
                          local.tm_sec);
            values.emplace_back("PFS_TIMESTAMP", text);
        }
        const std::set<CPFSRecordToken*> tokens = info->tokens;
        for (CPFSRecordToken* token : tokens) Deliver(token, values);
    }
}

// ---------------------------------------------------------------------------------------------
CPFSEngineWithChainSnapping::CPFSEngineWithChainSnapping(IChainHost& host,
                                                         IPFSEngineWithChainSnappingSink& sink,
                                                         EFlatteningType type)
    : m_host(host),
      m_sink(sink),
      m_type(type),
      m_subscriber(std::make_unique<impl::CPFSChainSubscriber>(*this, sink, host)),
      m_updateHandler(host.GetDataModel(), IChainHost::GetOutputLayer(), type) {
    m_host.RegisterPageFormattingEngine(this);
}

CPFSEngineWithChainSnapping::CPFSEngineWithChainSnapping(CHandlerBase& handler,
                                                         IPFSEngineWithChainSnappingSink& sink,
                                                         EFlatteningType type)
    : m_ownedHost(std::make_unique<CHandlerChainHost>(handler)),
      m_host(*m_ownedHost),
      m_sink(sink),
      m_type(type),
      m_subscriber(std::make_unique<impl::CPFSChainSubscriber>(*this, sink, m_host)),
      m_updateHandler(m_host.GetDataModel(), IChainHost::GetOutputLayer(), type) {
    m_host.RegisterPageFormattingEngine(this);
}

CPFSEngineWithChainSnapping::~CPFSEngineWithChainSnapping() {
    m_host.DeregisterPageFormattingEngine(this);
    // The groups close their records and chains while this object can still answer.
    PFSShutdown();
    m_subscriber->CloseAll();
    // Synthetic record sets outlive the engine in the data model: stop listening to them.
    if (nvldata::CHandler* handler = m_host.GetDataHandler())
        for (const std::string& name : m_synthetic)
            if (nvldata::CRecordSet* rs = handler->RecordSets().FindByName(name))
                rs->GetChangeNotifier().DeregisterValues(m_updateHandler,
                                                         IChainHost::GetOutputLayer());
}

std::string CPFSEngineWithChainSnapping::GetChainRecordSetName(const std::string& rs,
                                                               const std::string& group) {
    return rs + ":Chain:" + group;
}
std::string CPFSEngineWithChainSnapping::GetCustomRecordSetName(const std::string& rs,
                                                                const std::string& group) {
    return rs + ":Custom:" + group;
}
std::string CPFSEngineWithChainSnapping::GetChainLinkRecordSetName(const std::string& rs,
                                                                   const std::string& page) {
    return "PFSChain:" + rs + ":" + page;
}

void CPFSEngineWithChainSnapping::OnPFSTimerTick(std::int64_t now) {
    CPFSEngine::OnPFSTimerTick();
    m_subscriber->Tick(now);
    DropEmptySyntheticRecordSets();
}

void CPFSEngineWithChainSnapping::RefreshChains(const char* recordSetName) {
    btl::LogDbg("CPFSEngineWithChainSnapping refreshing chain for record set [%s]", recordSetName);
    if (!m_subscriber->RefreshChains(recordSetName))
        btl::LogErr(
            "LOGIC ERROR: CPFSChainSubscriber::RefreshChains() called for unknown record set "
            "[%s].  Please contact technical support.",
            recordSetName);
}

nvldata::CRecordSet& CPFSEngineWithChainSnapping::CreateChainRecordSet(nvldata::CHandler& handler,
                                                                       const std::string& name,
                                                                       const std::string& served,
                                                                       bool dynamic) {
    using R = nvldata::CRecordSet;
    nvldata::CScopedDataXact xact(m_host.GetDataModel(), nvldata::CDataXactInfo::type_Unknown);
    R& rs = handler.RecordSets().Add(name);
    auto& props = rs.Properties();
    props.SetPropertyBool(R::prop_DynamicRecords, dynamic, true);
    for (auto id : {R::prop_DynamicFields, R::prop_PageBased, R::prop_UsesPageFormatting,
                    R::prop_UsesPageStripping, R::prop_UsesChainFileImport, R::prop_UsesResidual})
        props.SetPropertyBool(id, false, true);
    props.SetPropertyBool(R::prop_FrameworkRecords, true, true);
    props.SetPropertyBool(R::prop_RunTimeCreated, true, true);
    props.SetPropertyString(R::prop_ServedRecordSet, served, true);
    return rs;
}

void CPFSEngineWithChainSnapping::OnPFSRequestRecord(const char* recordSetName,
                                                     const char* pageName, const char* recordName,
                                                     CPFSRecordToken* token) {
    if (token->IsCustomRecord())
        OnPFSRequestCustomRecord(recordSetName, pageName, recordName, token);
    else
        OnPFSRequestChainRecord(recordSetName, pageName, recordName, token);
}

void CPFSEngineWithChainSnapping::OnPFSRequestChainRecord(const char* recordSetName, const char*,
                                                          const char* recordName,
                                                          CPFSRecordToken* token) {
    std::string chain, group;
    GetPFSChainDetails(token, chain, group);
    nvldata::CRecordSet& synthetic =
        Synthetic(recordSetName, GetChainRecordSetName(recordSetName, group), group, false, token);
    SubscribeToken(recordSetName, synthetic, recordName, token);
}

void CPFSEngineWithChainSnapping::OnPFSRequestCustomRecord(const char* recordSetName, const char*,
                                                           const char* recordName,
                                                           CPFSRecordToken* token) {
    std::string chain, group;
    GetPFSRecordDetails(token, chain, group);
    nvldata::CRecordSet& synthetic =
        Synthetic(recordSetName, GetCustomRecordSetName(recordSetName, group), group, true, token);
    SubscribeToken(recordSetName, synthetic, recordName, token);
}

nvldata::CRecordSet& CPFSEngineWithChainSnapping::Synthetic(const char* recordSetName,
                                                            const std::string& name,
                                                            const std::string& group, bool custom,
                                                            CPFSRecordToken* token) {
    nvldata::CHandler& handler = *m_host.GetDataHandler();
    nvldata::CRecordSet* rs = handler.RecordSets().FindByName(name);
    if (rs != nullptr && !custom && rs->Records().GetCount() == 0) {
        nvldata::CScopedDataXact xact(m_host.GetDataModel(), nvldata::CDataXactInfo::type_Unknown);
        rs->GetChangeNotifier().DeregisterValues(m_updateHandler, IChainHost::GetOutputLayer());
        m_synthetic.erase(name);
        handler.RecordSets().Remove(name);
        rs = nullptr;
        btl::LogInfo(
            "Recreating record set [%s] used for PFS chain record subscription for "
            "record set [%s]",
            name.c_str(), recordSetName);
    }
    const bool created = rs == nullptr;
    auto addField = [](nvldata::CRecordSet& set, const std::string& field, int length) {
        nvldata::CFieldDef& def = set.FieldDefs().Add(field);
        def.Properties().SetPropertyBool(nvldata::CFieldDef::prop_Contributed, false, true);
        def.Properties().SetPropertyBool(nvldata::CFieldDef::prop_Calculated, false, true);
        def.Properties().SetPropertyLong(nvldata::CFieldDef::prop_Length, 2 * length, true);
    };
    if (created) {
        if (!custom)
            btl::LogDbg("CPFSEngineWithChainSnappingEx opening chain contents for record set [%s]",
                        recordSetName);
        rs = &CreateChainRecordSet(handler, name, recordSetName, true);
        nvldata::CScopedDataXact xact(m_host.GetDataModel(), nvldata::CDataXactInfo::type_Unknown);
        rs->Properties().SetPropertyString(nvldata::CRecordSet::prop_Comment,
                                           std::string(custom ? "Custom" : "Chain") +
                                               " records for " + recordSetName + ", Group name '" +
                                               group + "'",
                                           true);
        if (!custom) {
            PFSChainCellDetailsSet cells;
            GetPFSChainCellDetails(token, cells);
            for (const auto& cell : cells)
                addField(*rs, cell->GetFieldName(), cell->GetFieldLength());
        }
    }
    if (custom) {
        PFSRecordCellDetailsSet cells;
        GetPFSRecordCellDetails(token, cells);
        nvldata::CScopedDataXact xact(m_host.GetDataModel(), nvldata::CDataXactInfo::type_Unknown);
        for (const auto& cell : cells)
            if (rs->FieldDefs().FindByName(cell->GetFieldName()) == nullptr)
                addField(*rs, cell->GetFieldName(), cell->GetFieldLength());
    }
    if (created) {
        m_host.FinaliseRecordSetPersistence(*rs);
        rs->GetChangeNotifier().RegisterValues(m_updateHandler, IChainHost::GetOutputLayer());
        m_synthetic.insert(name);
        m_sink.OnSyntheticRecordSetCreated(recordSetName, *rs, custom, true);
    }
    return *rs;
}

void CPFSEngineWithChainSnapping::SubscribeToken(const char* recordSetName,
                                                 nvldata::CRecordSet& synthetic,
                                                 const char* recordName, CPFSRecordToken* token) {
    nvldata::CRecord* record = synthetic.Records().FindByName(recordName);
    if (record == nullptr) {
        nvldata::CScopedDataXact xact(m_host.GetDataModel(), nvldata::CDataXactInfo::type_Unknown);
        record = &synthetic.Records().Add(recordName);
    }
    const nvldata::CRecordSet& formatted =
        m_host.GetDataHandler()->RecordSets().GetByName(recordSetName);
    m_updateHandler.Subscribe(*record, token, m_host.OnIsGeneratePFSTimestamp(formatted));
    m_tokenSets[token] = synthetic.GetName();
}

void CPFSEngineWithChainSnapping::OnPFSCloseRecord(const char* recordSetName,
                                                   const char* recordName, CPFSRecordToken* token) {
    // The token's group may already be gone: use the set it was subscribed in.
    auto known = m_tokenSets.find(token);
    if (known == m_tokenSets.end()) return;
    const std::string name = known->second;
    m_tokenSets.erase(known);
    nvldata::CHandler* handler = m_host.GetDataHandler();
    nvldata::CRecordSet* rs = handler != nullptr ? handler->RecordSets().FindByName(name) : nullptr;
    if (rs == nullptr) return;
    nvldata::CRecord* record = rs->Records().FindByName(recordName);
    if (record == nullptr || m_updateHandler.Unsubscribe(*record, token)) return;
    {
        nvldata::CScopedDataXact xact(m_host.GetDataModel(), nvldata::CDataXactInfo::type_Unknown);
        rs->Records().Remove(recordName);
    }
    if (rs->Records().GetCount() == 0) m_toCheck.insert(name);
}

void CPFSEngineWithChainSnapping::DropEmptySyntheticRecordSets() {
    if (m_toCheck.empty()) return;
    std::set<std::string> names = std::move(m_toCheck);
    m_toCheck.clear();
    nvldata::CHandler* handler = m_host.GetDataHandler();
    if (handler == nullptr) return;
    try {
        std::unique_ptr<nvldata::CScopedDataXact> xact;
        for (const std::string& name : names) {
            nvldata::CRecordSet* rs = handler->RecordSets().FindByName(name);
            if (rs == nullptr || rs->Records().GetCount() != 0) continue;
            if (!xact)
                xact = std::make_unique<nvldata::CScopedDataXact>(
                    m_host.GetDataModel(), nvldata::CDataXactInfo::type_DataUpdate);
            rs->GetChangeNotifier().DeregisterValues(m_updateHandler, IChainHost::GetOutputLayer());
            m_synthetic.erase(name);
            handler->RecordSets().Remove(name);
            btl::LogDbg("Removed synthetic page-formatting record set [%s]", name.c_str());
        }
    } catch (const std::exception& e) {
        btl::LogErr("Failed to clean up old synthetic record sets: %s", e.what());
    }
}

void CPFSEngineWithChainSnapping::OnPFSRequestChain(const char* recordSetName, const char* pageName,
                                                    const char* chainName, CPFSChainToken* token,
                                                    int, const char*) {
    btl::LogDbg("CPFSEngineWithChainSnapping opening chain for record set [%s]", recordSetName);
    m_subscriber->OpenChain(recordSetName, pageName, chainName, token);
}

void CPFSEngineWithChainSnapping::OnPFSCloseChain(const char* recordSetName, const char* pageName,
                                                  const char* chainName) {
    btl::LogDbg(
        "CPFSEngineWithChainSnapping closing chain [%s] with first page [%s] for record "
        "set [%s]",
        chainName, pageName, recordSetName);
    m_subscriber->CloseChain(recordSetName, pageName, chainName);
}

void CPFSEngineWithChainSnapping::OnPFSPublishPage(const char* recordSetName,
                                                   const CPFSPageImage* page) {
    const std::string pageName = Text(page->GetPageName());
    nvldata::CHandler* handler = m_host.GetDataHandler();
    nvldata::CRecordSet* rs =
        handler != nullptr ? handler->RecordSets().FindByName(recordSetName) : nullptr;
    if (rs == nullptr) {
        btl::LogInfo(
            "Ignoring update to PFS page [%s] in record set [%s] - record set does not "
            "exist",
            pageName.c_str(), recordSetName);
        return;
    }
    nvldata::CRecord* record = rs->Records().FindByName(pageName);
    if (record == nullptr) {
        btl::LogInfo("Ignoring update to PFS page [%s] in record set [%s] - record does not exist",
                     pageName.c_str(), recordSetName);
        return;
    }
    nvldata::CScopedDataXact xact(m_host.GetDataModel(), nvldata::CDataXactInfo::type_DataUpdate);
    const std::uint64_t layer = IChainHost::GetInputLayer();
    for (int i = 0; i < page->GetRows(); ++i) {
        qz::QZString text;
        int changed = 0;
        page->GetRow(i, &text, &changed);
        if (changed == 0) continue;
        std::string fieldName;
        nvlconst::BuildHandlerPageRowFieldName(i + 2, fieldName);
        nvldata::CField* field = record->GetFieldPtr(fieldName, nvldata::CRecord::filter_All);
        if (field == nullptr) continue;
        const std::string row = Text(text);
        switch (m_type) {
            case FlattenToKOBS:
                SetFieldStringKOBS(*field, layer, row);
                break;
            case FlattenToANSI:
                SetFieldStringANSI(*field, layer, row, 0);
                break;
            default:
                field->SetValueASCIIString(layer, row);
        }
    }
}

// ---------------------------------------------------------------------------------------------
namespace impl {

namespace {
IChainCustomiser& DefaultCustomiser() {
    static IChainCustomiser customiser;
    return customiser;
}
}  // namespace

CPFSChainSubscriber::CPFSChainSubscriber(CPFSEngineWithChainSnapping& engine,
                                         IPFSEngineWithChainSnappingSink& sink, IChainHost& host)
    : m_engine(engine), m_sink(sink), m_host(host) {}

CPFSChainSubscriber::~CPFSChainSubscriber() {
    CloseAll();
}

void CPFSChainSubscriber::CloseAll() {
    std::vector<std::pair<std::string, std::string>> open;
    for (const auto& [rs, pages] : m_chains)
        for (const auto& [page, entry] : pages) open.emplace_back(rs, page);
    for (const auto& [rs, page] : open) {
        auto& entry = m_chains[rs][page];
        const std::string chain = entry ? entry->chainName : std::string();
        CloseChain(rs.c_str(), page.c_str(), chain.c_str());
    }
}

void CPFSChainSubscriber::OpenChain(const char* recordSetName, const char* pageName,
                                    const char* chainName, CPFSChainToken* token) {
    auto& chains = m_chains[recordSetName];
    if (chains.count(pageName) != 0) {
        btl::LogErr(
            "LOGIC ERROR: CPFSChainSubscriber::OpenChain() called for already-formatted page "
            "[%s] in record set [%s]. Please contact technical support.",
            pageName, recordSetName);
        return;
    }
    auto entry = std::make_unique<PFSChainEntry>();
    entry->recordSetName = recordSetName;
    entry->token = token;
    entry->chainName = chainName;
    PFSChainEntry& e = *entry;
    chains[pageName] = std::move(entry);
    try {
        nvldata::CScopedDataXact xact(m_host.GetDataModel(), nvldata::CDataXactInfo::type_Unknown);
        const std::string linkName =
            CPFSEngineWithChainSnapping::GetChainLinkRecordSetName(recordSetName, pageName);
        nvldata::CRecordSet& links = CChainSubscriber::CreateLinkRecordSet(*m_host.GetDataHandler(),
                                                                           linkName, recordSetName);
        m_host.FinaliseRecordSetPersistence(links);
        e.linkRecordSetName = linkName;
        ChainConfig config;
        config.chainName = chainName;
        IChainCustomiser* customiser = m_sink.GetChainCustomiser(recordSetName, links, config);
        e.snapper = std::make_unique<CChainSnapper>(
            chainName, config.pollPeriodSecs, config.samplesNeeded,
            customiser != nullptr ? *customiser : DefaultCustomiser(), links, *this, &e, nullptr,
            nullptr);
    } catch (const std::exception& ex) {
        btl::LogErr(
            "Failed to open chain [%s] for page-formatted record set [%s] (first "
            "formatted page [%s]) - %s",
            chainName, recordSetName, pageName, ex.what());
    }
}

void CPFSChainSubscriber::CloseChain(const char* recordSetName, const char* pageName, const char*) {
    auto rs = m_chains.find(recordSetName);
    if (rs == m_chains.end()) {
        btl::LogErr(
            "LOGIC ERROR: CPFSChainSubscriber::CloseChain() called for unknown record set "
            "[%s].  Please contact technical support.",
            recordSetName);
        return;
    }
    auto it = rs->second.find(pageName);
    if (it == rs->second.end()) {
        btl::LogErr(
            "LOGIC ERROR: CPFSChainSubscriber::CloseChain() called for unknown first "
            "formatted page [%s] in record set [%s].  Please contact technical support.",
            pageName, recordSetName);
        return;
    }
    try {
        nvldata::CScopedDataXact xact(m_host.GetDataModel(), nvldata::CDataXactInfo::type_Unknown);
        PFSChainEntry& entry = *it->second;
        m_sink.OnChainRecordSetClosing(recordSetName, entry.linkRecordSetName.c_str());
        entry.snapper.reset();
        nvldata::CHandler* handler = m_host.GetDataHandler();
        if (handler != nullptr && !entry.linkRecordSetName.empty() &&
            handler->RecordSets().FindByName(entry.linkRecordSetName) != nullptr)
            handler->RecordSets().Remove(entry.linkRecordSetName);
    } catch (const std::exception& ex) {
        btl::LogErr(
            "Failed to close chain formatting page [%s] for page-formatted record set "
            "[%s] - %s",
            pageName, recordSetName, ex.what());
    }
    rs->second.erase(it);
    if (rs->second.empty()) m_chains.erase(rs);
}

bool CPFSChainSubscriber::RefreshChains(const std::string& recordSetName) {
    auto rs = m_chains.find(recordSetName);
    if (rs == m_chains.end()) return false;
    for (auto& [page, entry] : rs->second)
        if (entry->snapper) entry->snapper->Reset();
    return true;
}

void CPFSChainSubscriber::Tick(std::int64_t now) {
    for (auto& [rs, pages] : m_chains)
        for (auto& [page, entry] : pages)
            if (entry->snapper) entry->snapper->Tick(now);
}

void CPFSChainSubscriber::OnChainSnapped(const std::list<std::string>& names, void* argument) {
    auto* entry = static_cast<PFSChainEntry*>(argument);
    qz::TValDlist<qz::QZString> list;
    for (const std::string& name : names) list.append(qz::QZString(name.data(), name.size()));
    m_engine.OnPFSChainUpdate(qz::QZString(entry->chainName.data(), entry->chainName.size()), list,
                              entry->token);
}

}  // namespace impl

}  // namespace nvlhand
