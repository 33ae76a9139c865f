#pragma once

// nvlhand::CPFSEngineWithChainSnapping: the page formatting engine's owner side over a
// handler's data model, for handler programs that format pages.
//
// - A record a page shows is served from a synthetic record set of the handler's data model
//   (R ":Chain:" G for chain members, R ":Custom:" G for records named by cells, where R is the
//   page-formatted record set and G the page group); its values go to the engine at once and
//   every change at the end of the data transaction that made it.
// - A chain a page shows is snapped by a chain snapper over the chain link record set
//   "PFSChain:" R ":" P (P the chain's first page) and handed to the engine as a name list.
// - A published page is written row by row (row i into the page row field i + 2) into the
//   page record of R, in the text form chosen at construction.
// - Synthetic record sets left empty are removed on the next OnPFSTimerTick.
//
// The handler registers the engine with its handler base so that the page formatting
// configuration is applied to it (CPageFormatConfigApplicator). Ownership: the engine owns its
// subscriber and snappers; the customisers stay the sink's. Threads: the handler's event-loop
// thread; the data model calls the listeners synchronously.

#include <HandlerFrame/ChainConfig.h>
#include <HandlerFrame/ChainSnapper.h>
#include <HandlerFrame/HandlerChainHost.h>
#include <PLXPageFormatEngine/PFSEngine.h>
#include <PlexaroCore/DataChange.h>

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace nvldata {
class CData;
class CHandler;
class CRecord;
class CRecordSet;
}  // namespace nvldata

namespace nvlhand {

class IPFSEngineWithChainSnappingSink {
public:
    virtual ~IPFSEngineWithChainSnappingSink() = default;
    virtual IChainCustomiser* GetChainCustomiser(const char* recordSetName,
                                                 nvldata::CRecordSet& linkRecordSet,
                                                 ChainConfig& config) = 0;
    virtual void OnChainRecordSetClosing(const char* recordSetName, const char* linkRecordSet) {}
    virtual void OnSyntheticRecordSetCreated(const char* recordSetName,
                                             nvldata::CRecordSet& synthetic, bool custom,
                                             bool always) {}
};

namespace impl {
class CPFSChainSubscriber;
}

class CPFSEngineWithChainSnapping : public CPFSEngine {
public:
    enum EFlatteningType { FlattenToASCII = 0, FlattenToKOBS = 1, FlattenToANSI = 2 };

    // Collects the changes of synthetic records and delivers them at the end of each data
    // transaction.
    class CUpdateHandler : public nvldata::IDataChangeXact, public nvldata::IDataChangeValues {
    public:
        CUpdateHandler(nvldata::CData& data, std::uint64_t layer, EFlatteningType type);
        ~CUpdateHandler();
        CUpdateHandler(const CUpdateHandler&) = delete;
        CUpdateHandler& operator=(const CUpdateHandler&) = delete;

        void OnXactBegin(const nvldata::CData&) override {}
        void OnXactEnding(const nvldata::CData& data) override;
        void OnXactEnded(const nvldata::CData&) override {}
        void OnFieldUpdate(const nvldata::CRecordSet& recordSet, nvldata::CRecord& record,
                           const nvldata::CFieldDef& fieldDef, const nvldata::CField& field,
                           std::uint64_t layer) override;

        void Subscribe(nvldata::CRecord& record, CPFSRecordToken* token, bool timestamp);
        // True when tokens remain on the record.
        bool Unsubscribe(nvldata::CRecord& record, CPFSRecordToken* token);
        std::string FlattenedText(const nvldata::CField& field, std::uint64_t layer) const;

    private:
        struct CPFSRecInfo;
        using Values = std::vector<std::pair<std::string, std::string>>;

        nvldata::CData& m_data;
        std::uint64_t m_layer;
        EFlatteningType m_type;
        std::uint64_t m_slot;
        std::map<CPFSRecInfo*, Values> m_pending;
    };

    CPFSEngineWithChainSnapping(IChainHost& host, IPFSEngineWithChainSnappingSink& sink,
                                EFlatteningType type);
    // For a handler program: the engine answers through its own CHandlerChainHost over
    // `handler`, which must outlive the engine.
    CPFSEngineWithChainSnapping(CHandlerBase& handler, IPFSEngineWithChainSnappingSink& sink,
                                EFlatteningType type);
    ~CPFSEngineWithChainSnapping() override;
    CPFSEngineWithChainSnapping(const CPFSEngineWithChainSnapping&) = delete;
    CPFSEngineWithChainSnapping& operator=(const CPFSEngineWithChainSnapping&) = delete;

    // The engine's timer step, then every chain snapper's, then removal of empty synthetic
    // record sets. `now` in seconds since 1970 for the snappers (0: the clock).
    void OnPFSTimerTick(std::int64_t now = 0);
    void RefreshChains(const char* recordSetName);

    void OnPFSRequestRecord(const char* recordSetName, const char* pageName, const char* recordName,
                            CPFSRecordToken* token) override;
    void OnPFSCloseRecord(const char* recordSetName, const char* recordName,
                          CPFSRecordToken* token) override;
    void OnPFSRequestChain(const char* recordSetName, const char* pageName, const char* chainName,
                           CPFSChainToken* token, int useFullSubj,
                           const char* shortLinkRecSeg) override;
    void OnPFSPublishPage(const char* recordSetName, const CPFSPageImage* page) override;
    void OnPFSCloseChain(const char* recordSetName, const char* pageName,
                         const char* chainName) override;

    static std::string GetChainRecordSetName(const std::string& rs, const std::string& group);
    static std::string GetCustomRecordSetName(const std::string& rs, const std::string& group);
    static std::string GetChainLinkRecordSetName(const std::string& rs, const std::string& page);

protected:
    virtual void OnPFSRequestChainRecord(const char* recordSetName, const char* pageName,
                                         const char* recordName, CPFSRecordToken* token);
    virtual void OnPFSRequestCustomRecord(const char* recordSetName, const char* pageName,
                                          const char* recordName, CPFSRecordToken* token);
    virtual nvldata::CRecordSet& CreateChainRecordSet(nvldata::CHandler& handler,
                                                      const std::string& name,
                                                      const std::string& served, bool dynamic);

private:
    friend class impl::CPFSChainSubscriber;
    void DropEmptySyntheticRecordSets();
    nvldata::CRecordSet& Synthetic(const char* recordSetName, const std::string& name,
                                   const std::string& group, bool custom, CPFSRecordToken* token);
    void SubscribeToken(const char* recordSetName, nvldata::CRecordSet& synthetic,
                        const char* recordName, CPFSRecordToken* token);

    // Set only by the handler constructor; declared first so that m_host may refer to it.
    std::unique_ptr<CHandlerChainHost> m_ownedHost;
    IChainHost& m_host;
    IPFSEngineWithChainSnappingSink& m_sink;
    EFlatteningType m_type;
    std::unique_ptr<impl::CPFSChainSubscriber> m_subscriber;
    std::set<std::string> m_toCheck;
    // The synthetic record set each subscribed token was served from.
    std::map<CPFSRecordToken*, std::string> m_tokenSets;
    // Synthetic record sets the update handler listens to.
    std::set<std::string> m_synthetic;
    CUpdateHandler m_updateHandler;
};

namespace impl {

class CPFSChainSubscriber : public IChainSnapperSink {
public:
    struct PFSChainEntry {
        std::string recordSetName;
        std::string linkRecordSetName;
        std::string chainName;
        std::unique_ptr<CChainSnapper> snapper;
        CPFSChainToken* token = nullptr;
    };

    CPFSChainSubscriber(CPFSEngineWithChainSnapping& engine, IPFSEngineWithChainSnappingSink& sink,
                        IChainHost& host);
    ~CPFSChainSubscriber();

    void OpenChain(const char* recordSetName, const char* pageName, const char* chainName,
                   CPFSChainToken* token);
    void CloseChain(const char* recordSetName, const char* pageName, const char* chainName);
    void CloseAll();
    bool RefreshChains(const std::string& recordSetName);
    void Tick(std::int64_t now);
    void OnChainSnapped(const std::list<std::string>& names, void* argument) override;

private:
    CPFSEngineWithChainSnapping& m_engine;
    IPFSEngineWithChainSnappingSink& m_sink;
    IChainHost& m_host;
    std::map<std::string, std::map<std::string, std::unique_ptr<PFSChainEntry>>> m_chains;
};

}  // namespace impl

}  // namespace nvlhand
