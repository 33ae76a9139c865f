#pragma once

// nvlhand::impl::CChainSubscriber: the handler's owner of every chain opened on one of its
// record sets. OpenChain creates the record set's chain link record set ("Chain:" + name) and
// a snapper over it; each snap is applied to the record set (records added, dropped and
// numbered) and shown on the chain's status page. Tick drives every snapper.
//
// Ownership: the subscriber owns the snappers (kept as local data of their record sets) and
// the status page manager; the customisers stay the handler's. Threads: the handler's
// event-loop thread. Failures: creating the chain link record set may throw the data model's
// already-exists or add-refused errors; they reach the caller of OpenChain.

#include <HandlerFrame/ChainConfig.h>
#include <HandlerFrame/ChainInfo.h>
#include <HandlerFrame/ChainSnapper.h>

#include <cstdint>
#include <list>
#include <set>
#include <string>

namespace nvldata {
class CRecordSet;
}

namespace nvlhand::impl {

class CChainSubscriber : public IChainSnapperSink {
public:
    static constexpr const char* c_linkRecordSetPrefix = "Chain:";

    explicit CChainSubscriber(IChainHost& host);
    ~CChainSubscriber();
    CChainSubscriber(const CChainSubscriber&) = delete;
    CChainSubscriber& operator=(const CChainSubscriber&) = delete;

    // Opens or updates the chain of `recordSet`; returns its chain link record set.
    nvldata::CRecordSet& OpenChain(IChainCustomiser& customiser, nvldata::CRecordSet& recordSet);
    void RefreshChain(nvldata::CRecordSet& recordSet);
    void CloseChain(nvldata::CRecordSet& recordSet);
    // `now` in seconds since 1970; 0 takes the clock.
    void Tick(std::int64_t now = 0);

    void OnChainSnapped(const std::list<std::string>& names, void* argument) override;

    CChainStatusPageManager& GetStatusPageManager() { return m_statusPages; }
    CChainSnapper* GetSnapper(const nvldata::CRecordSet& recordSet) const;
    nvldata::CRecordSet* GetLinkRecordSet(const nvldata::CRecordSet& recordSet) const;

    // Creates a chain link record set named `name` for `served` in the handler's data: dynamic
    // records, the fourteen link fields and the next-link field.
    static nvldata::CRecordSet& CreateLinkRecordSet(nvldata::CHandler& handler,
                                                    const std::string& name,
                                                    const std::string& served);

private:
    struct CChainData;
    CChainData* GetData(const nvldata::CRecordSet& recordSet) const;

    IChainHost& m_host;
    std::set<nvldata::CRecordSet*> m_open;
    CChainStatusPageManager m_statusPages;
    std::uint64_t m_slot;
};

}  // namespace nvlhand::impl
