// The index of local record sets: creation from the data model, the end of configuration
// transactions, and the tick.

#include "MpgLocalRecordSets.h"

#include <Brantel/BTLLogging.h>
#include <PlexaroCore/Handler.h>
#include <PlexaroCore/RecordSet.h>

namespace nvlhand::impl::mpg {

CMpgLocalRecordSets::CMpgLocalRecordSets(nvlcfg::CConfig& config, nvldata::CData& data,
                                         std::uint64_t layer, bool softRemoval)
    : m_config(config), m_data(data), m_layer(layer), m_softRemoval(softRemoval) {
    m_data.GetChangeNotifier().RegisterSchema(*this);
    m_config.GetChangeNotifier().Register(*this);
    // Record sets that exist already are mapped from what the models hold now.
    std::set<std::pair<std::string, std::string>> replay;
    m_data.Handlers().ForEachItem([&](nvldata::CHandler& handler) {
        handler.RecordSets().ForEachItem([&](nvldata::CRecordSet& recordSet) {
            if (CMpgLocalRecordSet* local = Create(handler, recordSet)) local->Rebuild(replay);
        });
    });
    CMpgSubMgr::Instance()->ProcessDeferred();
}

CMpgLocalRecordSets::~CMpgLocalRecordSets() {
    m_data.GetChangeNotifier().DeregisterSchema(*this);
    m_config.GetChangeNotifier().Deregister(*this);
    m_deletion.clear();
    m_index.clear();
}

CMpgLocalRecordSet* CMpgLocalRecordSets::Find(const std::string& name) const {
    auto it = m_index.find(name);
    return it == m_index.end() ? nullptr : it->second.get();
}

CMpgLocalRecordSet* CMpgLocalRecordSets::Create(const nvldata::CHandler& handler,
                                                nvldata::CRecordSet& recordSet) {
    const nvlcfg::CHandler* cfgHandler = m_config.Handlers().FindByName(handler.GetName());
    const nvlcfg::CRecordSet* config =
        cfgHandler == nullptr ? nullptr : cfgHandler->RecordSets().FindByName(recordSet.GetName());
    if (config == nullptr) {
        btl::LogWarn("LOGIC ERROR: could not find data model recordset in config model [%s]",
                     recordSet.GetName().c_str());
        return nullptr;
    }
    auto it = m_index.find(recordSet.GetName());
    if (it != m_index.end()) {
        btl::LogWarn("LOGIC ERROR: duplicate local recordset creation detected.");
        it->second->Remove();
        m_deletion.push_back(std::move(it->second));
        m_index.erase(it);
    }
    auto local = std::make_unique<CMpgLocalRecordSet>(*this, *config, recordSet, m_layer);
    CMpgLocalRecordSet* created = local.get();
    m_index[recordSet.GetName()] = std::move(local);
    return created;
}

void CMpgLocalRecordSets::OnRecordSetAdd(const nvldata::CHandler& handler,
                                         const nvldata::CRecordSet& recordSet) {
    Create(handler, const_cast<nvldata::CRecordSet&>(recordSet));
}

void CMpgLocalRecordSets::Rekey(CMpgLocalRecordSet& recordSet, const std::string& oldName) {
    auto it = m_index.find(oldName);
    if (it == m_index.end() || it->second.get() != &recordSet) return;
    std::unique_ptr<CMpgLocalRecordSet> moved = std::move(it->second);
    m_index.erase(it);
    auto& slot = m_index[recordSet.GetName()];
    if (slot) {
        slot->Remove();
        m_deletion.push_back(std::move(slot));
    }
    slot = std::move(moved);
}

void CMpgLocalRecordSets::Retire(CMpgLocalRecordSet& recordSet) {
    auto it = m_index.find(recordSet.GetName());
    if (it == m_index.end() || it->second.get() != &recordSet) return;
    m_deletion.push_back(std::move(it->second));
    m_index.erase(it);
}

void CMpgLocalRecordSets::OnConfigXactComplete(const nvlcfg::CConfig&) {
    std::set<std::pair<std::string, std::string>> replay;
    for (auto& [name, local] : m_index) {
        // A record set whose type was never stated is taken as static and not page based.
        if (local->GetKind() == CMpgLocalRecordSet::kind_Unknown || local->NeedsRebuild())
            local->Rebuild(replay);
    }
    for (auto& [name, local] : m_index) local->EndDeferring(replay);
    CMpgSubMgr::Instance()->ProcessDeferred();
    if (m_replay)
        for (const auto& [handler, set] : replay) m_replay(handler, set);
}

void CMpgLocalRecordSets::OnTick() {
    for (auto& [name, local] : m_index) local->ProcessReleasedNames(m_data);
    CMpgSubMgr::Instance()->CollectGarbage();
    m_deletion.clear();
}

}  // namespace nvlhand::impl::mpg
