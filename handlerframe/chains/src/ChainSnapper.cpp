#include <Brantel/BTLLogging.h>
#include <HandlerFrame/ChainInfo.h>
#include <HandlerFrame/ChainSnapper.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/Data.h>
#include <PlexaroCore/DataXactInfo.h>
#include <PlexaroCore/Field.h>
#include <PlexaroCore/FieldDef.h>
#include <PlexaroCore/Record.h>
#include <PlexaroCore/RecordSet.h>

#include <cstdlib>
#include <ctime>

namespace nvlhand::impl {

namespace {

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// "LINK_" : the link field names less their number.
const std::string& LinkFieldPrefix() {
    static const std::string prefix = [] {
        std::string first;
        nvlconst::BuildHandlerChainLinkFieldName(1, first);
        first.pop_back();
        return first;
    }();
    return prefix;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
CChainSnapper::CChainLink::CChainLink(CChainSnapper& snapper, const std::string& name,
                                      CChainLink* previous)
    : m_name(name), m_previous(previous), m_snapper(snapper) {
    m_stateTime = snapper.Now();
    if (snapper.m_links.count(name) != 0) {
        SetState(eCircular);
        btl::LogErr("Detected circular reference to [%s] in the chain link [%s]", name.c_str(),
                    previous != nullptr ? previous->m_name.c_str() : "");
        return;
    }
    snapper.m_links[name] = this;
    SetState(eRequested);
    nvldata::CRecordSet& rs = snapper.m_linkRecordSet;
    nvldata::CRecord* record = nullptr;
    try {
        nvldata::CScopedDataXact xact(rs.Records().GetRoot(),
                                      nvldata::CDataXactInfo::type_DataUpdate, false);
        record = rs.Records().FindByName(name);
        if (record == nullptr) record = &rs.Records().Add(name);
    } catch (const std::exception& e) {
        btl::LogDbg("Chain link record [%s] refused: %s", name.c_str(), e.what());
        record = rs.Records().FindByName(name);
    }
    if (record == nullptr) {
        btl::LogErr(
            "LOGIC ERROR: CChainSnapper::CChainLink::CChainLink unable to create/get chain link "
            "record [%s] in record set [%s]",
            name.c_str(), rs.GetName().c_str());
        if (snapper.m_statusPages != nullptr)
            snapper.m_statusPages->GetChainInfo(rs)->SetError(CChainInfo::eOtherError, true);
    }
}

CChainSnapper::CChainLink::~CChainLink() {
    // Destroy the followers first, iteratively, so that a long chain cannot exhaust the stack.
    while (m_next) {
        std::unique_ptr<CChainLink> next = std::move(m_next);
        m_next = std::move(next->m_next);
    }
    if (m_state == eCircular) return;
    nvldata::CRecordSet& rs = m_snapper.m_linkRecordSet;
    try {
        nvldata::CScopedDataXact xact(rs.Records().GetRoot(),
                                      nvldata::CDataXactInfo::type_DataUpdate, true);
        if (rs.Records().FindByName(m_name) != nullptr) rs.Records().Remove(m_name);
    } catch (const std::exception& e) {
        btl::LogWarn("Chain link record [%s] could not be removed: %s", m_name.c_str(), e.what());
    }
    auto it = m_snapper.m_links.find(m_name);
    if (it != m_snapper.m_links.end() && it->second == this) m_snapper.m_links.erase(it);
}

void CChainSnapper::CChainLink::SetState(EState state) {
    m_state = state;
    m_stateTime = m_snapper.Now();
}

void CChainSnapper::CChainLink::OnFieldUpdate(const std::string& fieldName,
                                              const std::string& rawText) {
    const std::string text = Trimmed(rawText);
    const std::string& prefix = LinkFieldPrefix();
    if (fieldName.size() > prefix.size() && fieldName.compare(0, prefix.size(), prefix) == 0) {
        const int n = std::atoi(fieldName.c_str() + prefix.size());
        if (n >= 1 && n <= c_linkFieldCount) {
            std::string member = text;
            if (!member.empty()) m_snapper.m_customiser->CustomiseRecordName(member);
            m_members[n - 1] = member;
        }
    } else if (fieldName == nvlconst::GetHandlerChainNextLinkRecFieldName() && text != m_nextName) {
        m_next.reset();
        if (!text.empty()) {
            m_nextName = text;
            m_snapper.m_customiser->CustomiseLinkRecordName(m_nextName, m_name);
            m_next = std::make_unique<CChainLink>(m_snapper, m_nextName, this);
        } else {
            m_nextName.clear();
        }
    }
    if (m_state != eReceived && m_state != eCircular) SetState(eReceived);
}

// ---------------------------------------------------------------------------------------------
CChainSnapper::CChainSnapper(const std::string& chainName, std::int32_t pollPeriodSecs,
                             std::int32_t samplesNeeded, IChainCustomiser& customiser,
                             nvldata::CRecordSet& linkRecordSet, IChainSnapperSink& sink,
                             void* sinkArgument, CChainStatusPageManager* statusPages,
                             nvlcfg::CRecordSet* configRecordSet)
    : m_chainName(chainName),
      m_pollPeriod(pollPeriodSecs),
      m_samplesNeeded(samplesNeeded),
      m_customiser(&customiser),
      m_linkRecordSet(linkRecordSet),
      m_sink(sink),
      m_sinkArgument(sinkArgument),
      m_statusPages(statusPages),
      m_configRecordSet(configRecordSet) {
    m_linkRecordSet.GetChangeNotifier().RegisterValues(*this, 0);
    if (m_configRecordSet != nullptr) m_configRecordSet->GetChangeNotifier().Register(*this);
}

CChainSnapper::~CChainSnapper() {
    m_linkRecordSet.GetChangeNotifier().DeregisterValues(*this, 0);
    if (m_configRecordSet != nullptr) m_configRecordSet->GetChangeNotifier().Deregister(*this);
    DestroyLinks();
}

std::int64_t CChainSnapper::Now() const {
    return m_now != 0 ? m_now : static_cast<std::int64_t>(std::time(nullptr));
}

void CChainSnapper::DestroyLinks() {
    m_first.reset();
}

void CChainSnapper::Reset() {
    DestroyLinks();
    m_matching = 0;
    m_lastSampleNames.clear();
    m_restart = true;
}

void CChainSnapper::ForceResnap() {
    m_restart = true;
    if (m_matching == m_samplesNeeded) --m_matching;
}

void CChainSnapper::SetChainName(const std::string& name) {
    if (name == m_chainName) return;
    m_chainName = name;
    if (m_statusPages != nullptr) {
        m_statusPages->GetChainInfo(m_linkRecordSet)->SetChainName(name);
        m_statusPages->DisplayChainName(m_linkRecordSet);
    }
    Reset();
}

void CChainSnapper::Tick(std::int64_t now) {
    m_now = now != 0 ? now : static_cast<std::int64_t>(std::time(nullptr));
    for (CChainLink* link = m_first.get(); link != nullptr; link = link->m_next.get()) {
        if (link->m_state == CChainLink::eRequested &&
            link->m_stateTime + c_linkRetrySecs < m_now) {
            link->m_stateTime = m_now;
            btl::LogWarn("Failed to retrieve chain link [%s], retrying.", link->m_name.c_str());
        }
    }
    if (m_restart || m_lastSample + m_pollPeriod < m_now) {
        m_lastSample = m_now;
        if (m_lastProductiveSample + c_rebuildSecs < m_now) {
            m_lastProductiveSample = m_now;
            TakeSample(true);
        } else {
            TakeSample(false);
        }
    }
    m_restart = false;
}

void CChainSnapper::TakeSample(bool rebuild) {
    if (rebuild) DestroyLinks();
    if (!m_first) {
        m_first = std::make_unique<CChainLink>(*this, m_chainName, nullptr);
        return;
    }
    std::list<std::string> names;
    for (const CChainLink* link = m_first.get(); link != nullptr; link = link->m_next.get()) {
        for (const std::string& member : link->m_members)
            if (!member.empty()) names.push_back(member);
        if (link->m_state == CChainLink::eCircular) break;
    }
    if (!names.empty()) m_lastProductiveSample = Now();
    ProcessSample(names);
}

void CChainSnapper::ProcessSample(const std::list<std::string>& names) {
    CChainInfo* info =
        m_statusPages != nullptr ? m_statusPages->GetChainInfo(m_linkRecordSet) : nullptr;
    if (info != nullptr) {
        bool requested = false;
        bool circular = false;
        for (const CChainLink* link = m_first.get(); link != nullptr; link = link->m_next.get()) {
            requested |= link->m_state == CChainLink::eRequested;
            circular |= link->m_state == CChainLink::eCircular;
        }
        info->SetError(CChainInfo::eBadNextLR, requested);
        info->SetError(CChainInfo::eCircularReference, circular);
    }
    const bool matching = names == m_lastSampleNames;
    if (matching && m_matching >= m_samplesNeeded) {
        btl::LogDbg("Matching chain sample taken for [%s] - ignoring as already have %d",
                    m_chainName.c_str(), m_matching);
        if (info != nullptr && info->IsStatusUpdate()) {
            m_statusPages->DisplayChainStatus(m_linkRecordSet);
            info->SaveCurrentStatus();
        }
        return;
    }
    if (matching) {
        ++m_matching;
        btl::LogDbg("Matching chain sample taken for [%s] - now have %d of %d", m_chainName.c_str(),
                    m_matching, m_samplesNeeded);
    } else {
        btl::LogDbg("%s chain sample taken for [%s]", m_matching == 0 ? "First" : "Non-matching",
                    m_chainName.c_str());
        m_matching = 1;
        m_lastSampleNames = names;
    }
    if (m_matching == m_samplesNeeded) {
        btl::LogDbg("Chain [%s] snapped", m_chainName.c_str());
        m_sink.OnChainSnapped(names, m_sinkArgument);
    }
}

void CChainSnapper::OnFieldUpdate(const nvldata::CRecordSet&, nvldata::CRecord& record,
                                  const nvldata::CFieldDef& fieldDef, const nvldata::CField& field,
                                  std::uint64_t) {
    auto it = m_links.find(record.GetName());
    if (it == m_links.end()) return;
    it->second->OnFieldUpdate(fieldDef.GetName(), field.GetValueString(0));
}

void CChainSnapper::OnRecordSetEdit(const nvlcfg::CHandler&, const nvlcfg::CRecordSet& recordSet,
                                    nvlcfg::CRecordSet::PropIds id) {
    if (&recordSet == m_configRecordSet && id == nvlcfg::CRecordSet::MaxDynRecs) ForceResnap();
}

}  // namespace nvlhand::impl
