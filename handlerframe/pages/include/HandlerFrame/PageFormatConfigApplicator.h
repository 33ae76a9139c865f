#pragma once

// nvlhand::CPageFormatConfigApplicator: brings a page formatting engine in line with the
// handler's page formatting configuration. Every page group is bound to the record set that
// holds its first page (among the record sets with page formatting switched on); groups new to
// the configuration are activated, groups that stay are handed to the engine again
// (reconfigured), and groups that left, or whose first page no longer belongs to a
// page-formatted record set, are deactivated.
//
// Whether a record set has page formatting switched on comes from the host's settings of the
// record set (IChainHost::GetRecordSetConfig); without a host, from its properties.
//
// Threads: the handler's event-loop thread. Failures: an unreadable configuration counts as
// none (logged), so every applied group is deactivated.

#include <map>
#include <memory>
#include <set>
#include <string>

class CPFSEngine;
class CPFSConfigDef;
class CPFSPageGroupDef;
namespace nvlcfg {
class CHandler;
}

namespace nvlhand {

class IChainHost;

class CPageFormatConfigApplicator {
public:
    // `host` (may be null) must outlive the applicator.
    explicit CPageFormatConfigApplicator(IChainHost* host = nullptr) : m_host(host) {}
    CPageFormatConfigApplicator(const CPageFormatConfigApplicator&) = default;
    CPageFormatConfigApplicator& operator=(const CPageFormatConfigApplicator&) = default;
    ~CPageFormatConfigApplicator() = default;

    void Apply(const nvlcfg::CHandler& handler, CPFSEngine& engine);
    // Forgets the applied groups; for after the engine was emptied.
    void Reset() { m_applied.clear(); }
    const std::set<std::string>& GetAppliedPageGroups() const { return m_applied; }

    // The handler's page formatting configuration ("PageFormatting"), or null when it has
    // none or it cannot be read.
    static std::unique_ptr<CPFSConfigDef> GetPFSConfigDefCopy(const nvlcfg::CHandler& handler);
    // Page name -> name of the page-formatted record set that holds it; `host` as above.
    static void GetPageFormattedPageNames(const nvlcfg::CHandler& handler,
                                          std::map<std::string, std::string>& pages,
                                          IChainHost* host = nullptr);
    static std::string GetFirstPageName(const CPFSPageGroupDef& group);

private:
    IChainHost* m_host;
    std::set<std::string> m_applied;
};

}  // namespace nvlhand
