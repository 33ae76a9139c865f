#include "TcpInRecords.h"

#include <PlexaroConst/NvlConst.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "Brantel/BTLLogging.h"
#include "Brantel/BTLNumeric.h"
#include "PFSRecordStore.h"

CTcpInRecords::CTcpInRecords(ITcpInRecordWriter& writer, CPFSRecordStore* store)
    : m_writer(writer), m_store(store) {}

CTcpInRecords::~CTcpInRecords() = default;

void CTcpInRecords::AddDynTemplate(std::unique_ptr<CDynTemplate> dynTemplate) {
    m_chains[dynTemplate->GetChainName()].push_back(dynTemplate.get());
    m_templates.push_back(std::move(dynTemplate));
}

void CTcpInRecords::SetRowFieldPrefix(const std::string& recordSet, const std::string& prefix) {
    m_rowFieldPrefixes[recordSet] = prefix;
}

void CTcpInRecords::OnStaticRecordAdd(const std::string& recordSet, const std::string& record) {
    m_staticIndex[record] = recordSet;
}

void CTcpInRecords::OnStaticRecordDrop(const std::string& recordSet, const std::string& record) {
    const auto found = m_staticIndex.find(record);
    if (found != m_staticIndex.end() && found->second == recordSet) {
        m_staticIndex.erase(found);
        return;
    }
    btl::LogWarn(
        "Static record [%s] found in two record sets ([%s] and [%s]).  TcpIn does not support "
        "this.",
        record.c_str(), recordSet.c_str(),
        found != m_staticIndex.end() ? found->second.c_str() : "");
}

const std::string* CTcpInRecords::FindStaticRecordSet(const std::string& record) const {
    const auto found = m_staticIndex.find(record);
    return found == m_staticIndex.end() ? nullptr : &found->second;
}

bool CTcpInRecords::UpstreamRecord(const std::string& record, const std::string& recordSet,
                                   const tcpin::TFieldList& fields, bool pageBased) {
    const tcpin::TFieldList* out = &fields;
    if (pageBased) {
        // Fields named <prefix><number> become the handler's page row fields.
        const std::string& prefix = m_rowFieldPrefixes[recordSet];
        m_renamed.assign(fields.begin(), fields.end());
        for (auto& [name, value] : m_renamed) {
            if (name.compare(0, prefix.size(), prefix) != 0) continue;
            const char* rest = name.c_str() + prefix.size();
            if (!btl::IsInteger(rest, name.size() - prefix.size())) continue;
            nvlconst::BuildHandlerPageRowFieldName(std::atoi(rest), m_rowField);
            name = m_rowField;
        }
        out = &m_renamed;
    }
    for (const auto& [name, value] : fields) m_writer.TraceValue(record, name, value);
    return m_writer.WriteRecord(record, recordSet, *out, pageBased);
}

bool CTcpInRecords::Insert(const std::string& record, const std::string& recordSet,
                           tcpin::TFieldList& fields) {
    if (record.empty()) {
        btl::LogErr("Received insert with empty record name.");
        return false;
    }
    if (m_store != nullptr && m_store->UpdateStaticRecord(record, fields)) return true;
    // A write that did not happen is not acknowledged.
    return UpstreamRecord(record, recordSet, fields, m_writer.IsPageBasedRecordSet(recordSet));
}

bool CTcpInRecords::DynamicInsert(const std::string& record, const std::string& chain,
                                  tcpin::TFieldList& fields) {
    if (record.empty()) {
        btl::LogErr("Received dynamic insert with empty record name.");
        return false;
    }
    bool ack = false;
    int32_t successes = 0;
    bool found = false;
    if (m_store != nullptr) {
        if (const auto* templates = m_store->FindChainTemplates(chain)) {
            found = true;
            for (CPFSTemplate* pfsTemplate : *templates) {
                pfsTemplate->InsertChainRecord(chain, record, fields);
                ack = true;
                ++successes;
            }
        }
    }
    const auto chainTemplates = m_chains.find(chain);
    if (chainTemplates != m_chains.end()) {
        for (CDynTemplate* dynTemplate : chainTemplates->second) {
            const bool held = dynTemplate->Find(record) >= 0;
            if (!held && dynTemplate->Allocate(record) < 0) {
                if (successes < 1) {
                    btl::LogErr("Invalid Chain name [%s]", chain.c_str());
                    ack = false;
                }
                continue;
            }
            dynTemplate->AddTimestampFields(fields);
            // A template whose write failed did not take the record: its new slot is given
            // back, and it does not count towards the acknowledgement.
            if (!UpstreamRecord(record, dynTemplate->GetName(), fields, false)) {
                if (!held) dynTemplate->Release(record);
                continue;
            }
            ack = true;
            ++successes;
            found = true;
        }
    }
    return found && ack;
}

bool CTcpInRecords::DynamicDrop(const std::string& record, const std::string& chain) {
    if (record.empty()) {
        btl::LogErr("Received dynamic drop with empty record name.");
        return false;
    }
    if (m_store != nullptr) m_store->RemoveChainRecord(chain, record);
    const auto chainTemplates = m_chains.find(chain);
    if (chainTemplates == m_chains.end()) return true;
    // Every template of the chain is visited: one that does not hold the record must not keep
    // a later one from letting it go.
    for (CDynTemplate* dynTemplate : chainTemplates->second) {
        if (dynTemplate->Release(record) < 0) continue;
        m_writer.RemoveRecord(record, dynTemplate->GetName());
    }
    return true;
}

bool CTcpInRecords::DynamicSync(const std::string& chain, tcpin::TFieldList& fields) {
    int32_t count = 0;
    if (m_store != nullptr) count += m_store->SyncChains(chain, fields);
    const auto chainTemplates = m_chains.find(chain);
    if (chainTemplates != m_chains.end()) {
        // A copy: the drops and inserts below do not change the chain's template list, but
        // they may be many.
        const std::vector<CDynTemplate*> templates = chainTemplates->second;
        for (CDynTemplate* dynTemplate : templates) {
            ++count;
            std::set<std::string> wanted;
            for (const auto& [name, value] : fields)
                if (!value.empty()) wanted.insert(value);
            std::set<std::string> held;
            for (const auto& slot : dynTemplate->GetSlots())
                if (!slot.empty()) held.insert(slot);
            for (const auto& name : held)
                if (wanted.count(name) == 0) DynamicDrop(name, chain);
            for (const auto& name : wanted) {
                if (held.count(name) != 0) continue;
                tcpin::TFieldList none;
                if (!DynamicInsert(name, chain, none)) return false;
            }
        }
    }
    if (count < 1) {
        btl::LogErr("Attempt to sync non-existent chain %s. Check configuration.", chain.c_str());
        return false;
    }
    return true;
}

void CTcpInRecords::ClearTemplates() {
    for (const auto& dynTemplate : m_templates) dynTemplate->Clear();
}
