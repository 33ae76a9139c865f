#pragma once

// nvlhand::impl::CChainSnapper: walks one chain of link records (LINK_1..LINK_14 name the
// members, NEXT_LR the next link record), samples the member names each poll period and hands
// them to its sink once the same list was seen in `samplesNeeded` consecutive samples.
//
// Link records are requested by adding them to the chain link record set, which the handler's
// own code fills; their values arrive through layer 0 of that record set. A link that does not
// arrive is warned about every 30 seconds; after 300 seconds without any names the chain is
// walked again from its first link.
//
// Ownership: the snapper references (does not own) the customiser, the chain link record set,
// the sink, the status page manager and the configuration record set; all must outlive it.
// Threads: the handler's event-loop thread. Tick takes `now` in seconds since 1970 (0: clock).

#include <HandlerFrame/ChainConfig.h>
#include <PlexaroCore/ConfigChange.h>
#include <PlexaroCore/DataChange.h>

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

namespace nvldata {
class CRecordSet;
}
namespace nvlcfg {
class CRecordSet;
}

namespace nvlhand {
class CChainStatusPageManager;
}

namespace nvlhand::impl {

class IChainSnapperSink {
public:
    virtual void OnChainSnapped(const std::list<std::string>& names, void* argument) = 0;

protected:
    ~IChainSnapperSink() = default;
};

class CChainSnapper : public nvldata::IDataChangeValues, public nvlcfg::IConfigChange {
public:
    static constexpr int c_linkFieldCount = 14;
    static constexpr std::int64_t c_linkRetrySecs = 30;
    static constexpr std::int64_t c_rebuildSecs = 300;

    class CChainLink {
    public:
        enum EState : std::int32_t { eNew = 0, eRequested = 1, eReceived = 2, eCircular = 3 };
        CChainLink(CChainSnapper& snapper, const std::string& name, CChainLink* previous);
        ~CChainLink();
        CChainLink(const CChainLink&) = delete;
        CChainLink& operator=(const CChainLink&) = delete;

        void OnFieldUpdate(const std::string& fieldName, const std::string& text);
        const std::string& GetName() const { return m_name; }
        EState GetState() const { return m_state; }
        CChainLink* GetNext() const { return m_next.get(); }

    private:
        friend class CChainSnapper;
        void SetState(EState state);

        std::string m_name;
        CChainLink* m_previous;
        std::unique_ptr<CChainLink> m_next;
        std::string m_members[c_linkFieldCount];
        std::string m_nextName;
        EState m_state = eNew;
        std::int64_t m_stateTime = 0;
        CChainSnapper& m_snapper;
    };

    CChainSnapper(const std::string& chainName, std::int32_t pollPeriodSecs,
                  std::int32_t samplesNeeded, IChainCustomiser& customiser,
                  nvldata::CRecordSet& linkRecordSet, IChainSnapperSink& sink, void* sinkArgument,
                  CChainStatusPageManager* statusPages, nvlcfg::CRecordSet* configRecordSet);
    virtual ~CChainSnapper();
    CChainSnapper(const CChainSnapper&) = delete;
    CChainSnapper& operator=(const CChainSnapper&) = delete;

    void Tick(std::int64_t now = 0);
    void TakeSample(bool rebuild);
    void ProcessSample(const std::list<std::string>& names);
    // Restarts the walk and the sample count at the next tick.
    void Reset();
    void SetChainName(const std::string& name);

    void OnFieldUpdate(const nvldata::CRecordSet& recordSet, nvldata::CRecord& record,
                       const nvldata::CFieldDef& fieldDef, const nvldata::CField& field,
                       std::uint64_t layer) override;
    void OnRecordSetEdit(const nvlcfg::CHandler& handler, const nvlcfg::CRecordSet& recordSet,
                         nvlcfg::CRecordSet::PropIds id) override;

    const std::string& GetChainName() const { return m_chainName; }
    nvldata::CRecordSet& GetLinkRecordSet() const { return m_linkRecordSet; }
    std::int32_t GetPollPeriod() const { return m_pollPeriod; }
    void SetPollPeriod(std::int32_t seconds) { m_pollPeriod = seconds; }
    std::int32_t GetSamplesNeeded() const { return m_samplesNeeded; }
    void SetSamplesNeeded(std::int32_t samples) { m_samplesNeeded = samples; }
    std::int32_t GetMatchingSampleCount() const { return m_matching; }
    void SetMatchingSampleCount(std::int32_t count) { m_matching = count; }
    void SetRestart(bool restart) { m_restart = restart; }
    void SetCustomiser(IChainCustomiser& customiser) { m_customiser = &customiser; }
    // Makes the next matching sample snap the chain again (after a numbering change).
    void ForceResnap();
    const CChainLink* GetFirstLink() const { return m_first.get(); }

private:
    friend class CChainLink;
    void DestroyLinks();
    std::int64_t Now() const;

    std::string m_chainName;
    std::int32_t m_pollPeriod;
    std::int32_t m_samplesNeeded;
    IChainCustomiser* m_customiser;
    nvldata::CRecordSet& m_linkRecordSet;
    IChainSnapperSink& m_sink;
    void* m_sinkArgument;
    std::int64_t m_lastSample = 0;
    std::int64_t m_lastProductiveSample = 0;
    std::unique_ptr<CChainLink> m_first;
    std::map<std::string, CChainLink*> m_links;
    std::list<std::string> m_lastSampleNames;
    std::int32_t m_matching = 0;
    bool m_restart = false;
    CChainStatusPageManager* m_statusPages;
    nvlcfg::CRecordSet* m_configRecordSet;
    std::int64_t m_now = 0;
};

}  // namespace nvlhand::impl
