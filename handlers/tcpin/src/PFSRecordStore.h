#pragma once

// The page formatting engine's record source: cached values per record name and per chain
// element key ("<chain>.<record>"), the engine's record and chain subscriptions, and the
// page-formatted chains of each page-based template. Static inserts of subscribed records and
// dynamic inserts, drops and synchronises feed it; the handler's timer flushes changed chains
// to the engine (FlushChains) and sweeps cached records nobody uses (Sweep).
//
// Threads: the handler's thread; the engine's calls arrive on it too. The store owns its
// cached records, subscriptions, templates and chains; tokens belong to the engine.

#include <PLXPageFormatEngine/PFSEngine.h>

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "TcpInProtocol.h"

class CPFSRecordStore;

// The last values received for one record name or chain element key.
struct CPFSCachedRecord {
    static constexpr uint64_t kTimeToLive = 60;

    std::string name;
    std::unordered_map<std::string, std::string> values;
    std::vector<std::string> order;  // field names in the order first received
    uint64_t subscriptions = 0;
    uint64_t timeToLive = kTimeToLive;

    void Apply(const tcpin::TFieldList& fields);
};

// One page-formatted chain of one template: its element keys in the order added.
class CPFSChain {
public:
    explicit CPFSChain(std::string name) : m_name(std::move(name)) {}

    const std::string& GetName() const { return m_name; }
    const std::list<std::string>& GetKeys() const { return m_keys; }
    bool Contains(const std::string& key) const { return m_keySet.count(key) != 0; }
    void Add(const std::string& key);
    void Remove(const std::string& key);
    // Removes every key not among `listed` (unless the list equals the keys in order).
    void KeepOnly(const std::vector<std::string>& listed);

    CPFSChainToken* token = nullptr;
    bool changed = false;

private:
    std::string m_name;
    std::unordered_set<std::string> m_keySet;
    std::list<std::string> m_keys;
};

// One page-based template (record set) and its chains, created on the engine's requests.
class CPFSTemplate {
public:
    CPFSTemplate(std::string name, CPFSRecordStore& store)
        : m_name(std::move(name)), m_store(store) {}

    const std::string& GetName() const { return m_name; }
    CPFSChain* FindChain(const std::string& chain);
    CPFSChain& AddChain(const std::string& chain);
    const std::unordered_map<std::string, std::unique_ptr<CPFSChain>>& GetChains() const {
        return m_chains;
    }

    void InsertChainRecord(const std::string& chain, const std::string& record,
                           const tcpin::TFieldList& fields);
    // An empty chain name thins every chain; false when there was no chain to thin.
    bool SyncChain(const tcpin::TFieldList& fields, const std::string& chain);

private:
    std::string m_name;
    CPFSRecordStore& m_store;
    std::unordered_map<std::string, std::unique_ptr<CPFSChain>> m_chains;
};

class CPFSRecordStore {
public:
    // `engine` is fed with values and chain contents; not owned.
    explicit CPFSRecordStore(CPFSEngine& engine) : m_engine(engine) {}
    ~CPFSRecordStore();

    // Start-up.
    CPFSTemplate& AddTemplate(const std::string& name);
    void AddPage(const std::string& page, const std::string& templateName);
    bool HasTemplates() const { return !m_templates.empty(); }

    // The engine's callbacks.
    void RequestRecord(const char* name, CPFSRecordToken* token);
    void CloseRecord(CPFSRecordToken* token);
    void RequestChain(const char* page, const char* chain, CPFSChainToken* token);

    // True when the engine subscribes the record (the values were taken here).
    bool UpdateStaticRecord(const std::string& record, const tcpin::TFieldList& fields);
    // The templates that have a chain of that name, or null.
    const std::vector<CPFSTemplate*>* FindChainTemplates(const std::string& chain) const;
    // Removes "<chain>.<record>" from each template's chain of that name.
    void RemoveChainRecord(const std::string& chain, const std::string& record);
    // Synchronises every template's chain; returns the number of templates visited.
    int32_t SyncChains(const std::string& chain, const tcpin::TFieldList& fields);

    void FlushChains();
    void Sweep();

    // Chain element values: feeds a subscription or caches them for a later request.
    void ApplyChainValues(const std::string& chain, const std::string& key,
                          const tcpin::TFieldList& fields);
    size_t GetCachedRecordCount() const { return m_cached.size(); }

private:
    struct RecordSubscription {
        CPFSCachedRecord* cached;
        std::vector<CPFSRecordToken*> tokens;
    };
    struct ChainRecordSubscription {
        CPFSCachedRecord* cached;
        CPFSRecordToken* token;
    };

    CPFSCachedRecord& FindOrCreate(const std::string& name);
    void SendValues(const std::string& name, const CPFSCachedRecord& cached,
                    CPFSRecordToken* token);
    void SendFields(const std::string& name, const tcpin::TFieldList& fields,
                    CPFSRecordToken* token);

    CPFSEngine& m_engine;
    std::unordered_map<std::string, std::unique_ptr<CPFSCachedRecord>> m_cached;
    std::unordered_map<std::string, std::unique_ptr<ChainRecordSubscription>> m_chainSubscriptions;
    std::unordered_map<std::string, std::unique_ptr<RecordSubscription>> m_recordSubscriptions;
    std::unordered_map<std::string, std::unique_ptr<CPFSTemplate>> m_templates;
    std::unordered_map<std::string, std::string> m_pages;
    std::unordered_map<std::string, std::vector<CPFSTemplate*>> m_chainTemplates;
    uint64_t m_sweepCountdown = 0;
};
