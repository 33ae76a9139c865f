#include "PFSRecordStore.h"

#include <algorithm>

#include "Brantel/BTLLogging.h"

namespace {

constexpr uint64_t kSweepEveryTicks = 60;

qz::QZString Text(const std::string& s) {
    return qz::QZString(s.data(), s.size());
}

}  // namespace

void CPFSCachedRecord::Apply(const tcpin::TFieldList& fields) {
    timeToLive = kTimeToLive;
    for (const auto& [field, value] : fields) {
        auto [entry, added] = values.insert_or_assign(field, value);
        if (added) order.push_back(field);
    }
}

void CPFSChain::Add(const std::string& key) {
    if (!m_keySet.insert(key).second) return;
    m_keys.push_back(key);
    changed = true;
}

void CPFSChain::Remove(const std::string& key) {
    if (m_keySet.erase(key) == 0) return;
    m_keys.remove(key);
    changed = true;
}

void CPFSChain::KeepOnly(const std::vector<std::string>& listed) {
    if (listed.size() == m_keys.size() && std::equal(listed.begin(), listed.end(), m_keys.begin()))
        return;
    const std::unordered_set<std::string> keep(listed.begin(), listed.end());
    std::vector<std::string> gone;
    for (const auto& key : m_keys)
        if (keep.count(key) == 0) gone.push_back(key);
    for (const auto& key : gone) Remove(key);
}

CPFSChain* CPFSTemplate::FindChain(const std::string& chain) {
    const auto found = m_chains.find(chain);
    return found == m_chains.end() ? nullptr : found->second.get();
}

CPFSChain& CPFSTemplate::AddChain(const std::string& chain) {
    auto& slot = m_chains[chain];
    if (!slot) slot = std::make_unique<CPFSChain>(chain);
    return *slot;
}

void CPFSTemplate::InsertChainRecord(const std::string& chain, const std::string& record,
                                     const tcpin::TFieldList& fields) {
    const std::string key = chain + "." + record;
    if (CPFSChain* found = FindChain(chain)) {
        found->Add(key);
    } else {
        btl::LogErr("Unable to add record [%s] to unknown PFS record set [%s]", record.c_str(),
                    chain.c_str());
    }
    m_store.ApplyChainValues(chain, key, fields);
}

bool CPFSTemplate::SyncChain(const tcpin::TFieldList& fields, const std::string& chain) {
    const auto listedFor = [&](const std::string& name) {
        std::vector<std::string> listed;
        listed.reserve(fields.size());
        for (const auto& [field, value] : fields) listed.push_back(name + "." + value);
        return listed;
    };
    if (chain.empty()) {
        for (auto& [name, held] : m_chains) held->KeepOnly(listedFor(name));
        return !m_chains.empty();
    }
    CPFSChain* found = FindChain(chain);
    if (found == nullptr) return false;
    found->KeepOnly(listedFor(chain));
    return true;
}

CPFSRecordStore::~CPFSRecordStore() = default;

CPFSTemplate& CPFSRecordStore::AddTemplate(const std::string& name) {
    auto& slot = m_templates[name];
    if (!slot) slot = std::make_unique<CPFSTemplate>(name, *this);
    return *slot;
}

void CPFSRecordStore::AddPage(const std::string& page, const std::string& templateName) {
    m_pages[page] = templateName;
}

CPFSCachedRecord& CPFSRecordStore::FindOrCreate(const std::string& name) {
    auto& slot = m_cached[name];
    if (!slot) {
        slot = std::make_unique<CPFSCachedRecord>();
        slot->name = name;
    }
    return *slot;
}

void CPFSRecordStore::SendValues(const std::string& name, const CPFSCachedRecord& cached,
                                 CPFSRecordToken* token) {
    qz::TPtrDlist<legacy::CFieldValue> values;
    for (const auto& field : cached.order)
        values.append(new legacy::CFieldValue(Text(field), Text(cached.values.at(field))));
    m_engine.OnPFSRecordUpdate(Text(name), values, token);
    values.clearAndDestroy();
}

void CPFSRecordStore::SendFields(const std::string& name, const tcpin::TFieldList& fields,
                                 CPFSRecordToken* token) {
    qz::TPtrDlist<legacy::CFieldValue> values;
    for (const auto& [field, value] : fields)
        values.append(new legacy::CFieldValue(Text(field), Text(value)));
    m_engine.OnPFSRecordUpdate(Text(name), values, token);
    values.clearAndDestroy();
}

void CPFSRecordStore::RequestRecord(const char* name, CPFSRecordToken* token) {
    if (token == nullptr || name == nullptr) return;
    const std::string key = name;
    if (token->IsCustomRecord()) {
        auto& subscription = m_recordSubscriptions[key];
        if (!subscription) {
            CPFSCachedRecord& cached = FindOrCreate(key);
            ++cached.subscriptions;
            cached.timeToLive = CPFSCachedRecord::kTimeToLive;
            subscription = std::make_unique<RecordSubscription>(RecordSubscription{&cached, {}});
        }
        subscription->tokens.push_back(token);
        token->SetClientPtr(subscription.get());
        // Every token of the record hears the cached values again.
        const std::vector<CPFSRecordToken*> tokens = subscription->tokens;
        for (CPFSRecordToken* each : tokens) SendValues(key, *subscription->cached, each);
        return;
    }
    auto& subscription = m_chainSubscriptions[key];
    if (!subscription) {
        CPFSCachedRecord& cached = FindOrCreate(key);
        ++cached.subscriptions;
        cached.timeToLive = CPFSCachedRecord::kTimeToLive;
        subscription =
            std::make_unique<ChainRecordSubscription>(ChainRecordSubscription{&cached, token});
    }
    subscription->token = token;
    token->SetClientPtr(subscription.get());
    SendValues(key, *subscription->cached, token);
}

void CPFSRecordStore::CloseRecord(CPFSRecordToken* token) {
    if (token == nullptr || token->GetClientPtr() == nullptr) return;
    if (token->IsCustomRecord()) {
        auto* subscription = static_cast<RecordSubscription*>(token->GetClientPtr());
        auto& tokens = subscription->tokens;
        tokens.erase(std::remove(tokens.begin(), tokens.end(), token), tokens.end());
        if (tokens.empty()) {
            --subscription->cached->subscriptions;
            m_recordSubscriptions.erase(subscription->cached->name);
        }
    } else {
        auto* subscription = static_cast<ChainRecordSubscription*>(token->GetClientPtr());
        --subscription->cached->subscriptions;
        m_chainSubscriptions.erase(subscription->cached->name);
    }
    token->SetClientPtr(nullptr);
}

void CPFSRecordStore::RequestChain(const char* page, const char* chain, CPFSChainToken* token) {
    const auto pageFound = m_pages.find(page != nullptr ? page : "");
    const std::string templateName = pageFound != m_pages.end() ? pageFound->second : "";
    const auto templateFound = m_templates.find(templateName);
    if (templateFound == m_templates.end()) {
        btl::LogErr("Referenced unregistered template [%s].  Please contact technical support",
                    templateName.c_str());
        return;
    }
    const std::string chainName = chain != nullptr ? chain : "";
    CPFSTemplate& pfsTemplate = *templateFound->second;
    CPFSChain* found = pfsTemplate.FindChain(chainName);
    if (found == nullptr) {
        found = &pfsTemplate.AddChain(chainName);
        m_chainTemplates[chainName].push_back(&pfsTemplate);
    }
    found->token = token;
    found->changed = true;
}

bool CPFSRecordStore::UpdateStaticRecord(const std::string& record,
                                         const tcpin::TFieldList& fields) {
    const auto found = m_recordSubscriptions.find(record);
    if (found == m_recordSubscriptions.end()) return false;
    RecordSubscription& subscription = *found->second;
    if (subscription.cached != nullptr) subscription.cached->Apply(fields);
    const std::vector<CPFSRecordToken*> tokens = subscription.tokens;
    for (CPFSRecordToken* token : tokens) SendFields("BONDS." + record, fields, token);
    return true;
}

const std::vector<CPFSTemplate*>* CPFSRecordStore::FindChainTemplates(
    const std::string& chain) const {
    const auto found = m_chainTemplates.find(chain);
    return found == m_chainTemplates.end() ? nullptr : &found->second;
}

void CPFSRecordStore::ApplyChainValues(const std::string& chain, const std::string& key,
                                       const tcpin::TFieldList& fields) {
    const auto found = m_chainSubscriptions.find(key);
    if (found != m_chainSubscriptions.end()) {
        ChainRecordSubscription& subscription = *found->second;
        if (subscription.cached == nullptr) {
            btl::LogWarn("Attempted to apply value set to null cache record in record set [%s].",
                         chain.c_str());
        } else {
            subscription.cached->Apply(fields);
        }
        if (subscription.token != nullptr) SendFields(key, fields, subscription.token);
        return;
    }
    FindOrCreate(key).Apply(fields);
}

void CPFSRecordStore::RemoveChainRecord(const std::string& chain, const std::string& record) {
    const auto found = m_chainTemplates.find(chain);
    if (found == m_chainTemplates.end()) return;
    const std::string key = chain + "." + record;
    for (CPFSTemplate* pfsTemplate : found->second)
        if (CPFSChain* held = pfsTemplate->FindChain(chain)) held->Remove(key);
}

int32_t CPFSRecordStore::SyncChains(const std::string& chain, const tcpin::TFieldList& fields) {
    int32_t count = 0;
    for (auto& [name, pfsTemplate] : m_templates) {
        pfsTemplate->SyncChain(fields, chain);
        ++count;
    }
    return count;
}

void CPFSRecordStore::FlushChains() {
    for (auto& [templateName, pfsTemplate] : m_templates) {
        for (const auto& [chainName, chain] : pfsTemplate->GetChains()) {
            if (!chain->changed) continue;
            chain->changed = false;
            if (chain->token == nullptr) {
                btl::LogErr("Received invalid update for template [%s]", chainName.c_str());
                continue;
            }
            qz::TValDlist<qz::QZString> keys;
            for (const auto& key : chain->GetKeys()) keys.append(Text(key));
            m_engine.OnPFSChainUpdate(Text(chainName), keys, chain->token);
        }
    }
}

void CPFSRecordStore::Sweep() {
    if (m_sweepCountdown != 0) {
        --m_sweepCountdown;
        return;
    }
    m_sweepCountdown = kSweepEveryTicks;
    std::erase_if(m_cached, [](auto& entry) {
        CPFSCachedRecord& cached = *entry.second;
        if (cached.subscriptions != 0) return false;
        if (cached.timeToLive == 0) return true;
        --cached.timeToLive;
        return false;
    });
}
