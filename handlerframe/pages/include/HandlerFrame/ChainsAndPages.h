#pragma once

// nvlhand::impl::CChainsAndPages: the chain and page components a handler base owns, behind
// the calls its configuration listener and timer make. It creates the chain subscriber and the
// chain import manager at once, the page stripping driver lazily (the first enabling page
// stripping change while automatic page stripping is on), and applies the page formatting
// configuration to the registered page formatting engine at the end of each configuration
// transaction.
//
// Ownership: owns the subscriber, the import manager, the driver and the applicator; the page
// formatting engine stays the handler program's. Threads: the handler's event-loop thread.

#include <HandlerFrame/ChainConfig.h>
#include <HandlerFrame/ChainFileImport.h>
#include <HandlerFrame/ChainSubscriber.h>
#include <HandlerFrame/PageFormatConfigApplicator.h>
#include <HandlerFrame/PageStrippingDriver.h>

#include <memory>

class CPFSEngine;
namespace btl {
class BTLEventManager;
}

namespace nvlhand::impl {

class CChainsAndPages {
public:
    CChainsAndPages(IChainHost& host, btl::BTLEventManager* evtMgr);
    ~CChainsAndPages();
    CChainsAndPages(const CChainsAndPages&) = delete;
    CChainsAndPages& operator=(const CChainsAndPages&) = delete;

    CChainSubscriber& GetChainSubscriber() { return *m_subscriber; }
    CChainFileImportManager& GetChainImportManager() { return *m_imports; }
    CPageStrippingDriver* GetPageStrippingDriver() { return m_driver.get(); }

    // Configuration listener: the handler's "ChainImport" property changed.
    void OnHandlerChainImportChanged(const nvlcfg::CHandler& handler);
    // A record set's "ChainFileImport" property changed.
    void OnRecordSetChainFileImportChanged(nvldata::CHandler& data, const nvlcfg::CRecordSet& rs);
    // Field definitions of a configuration record set changed.
    void OnRecordSetFieldsChanged(nvldata::CHandler& data, const nvlcfg::CRecordSet& rs);
    // A record set's "PageStripping" property was set or changed.
    void OnRecordSetPageStrippingChanged(const nvlcfg::CRecordSet& rs, bool automaticStripping);
    // A record set left the configuration.
    void OnRecordSetRemoved(const nvlcfg::CRecordSet& rs);
    // The end of a configuration transaction.
    void OnConfigXactEnd(const nvlcfg::CHandler* handler);

    // The handler program's page formatting engine (null: none); the configuration is applied
    // to a new one at once.
    void RegisterPageFormattingEngine(CPFSEngine* engine, const nvlcfg::CHandler* handler);
    void DeregisterPageFormattingEngine(CPFSEngine* engine);
    CPFSEngine* GetPageFormattingEngine() const { return m_engine; }

    nvldata::CRecordSet* GetPageStrippingDestinationRecordSet(const nvldata::CRecordSet& source);
    void ReParseChainFile(nvldata::CRecordSet& rs) { m_imports->ReParseChainFile(rs); }

    // Every handler timer tick while running.
    void OnTimerTick();

private:
    IChainHost& m_host;
    std::unique_ptr<CChainSubscriber> m_subscriber;
    std::unique_ptr<CChainFileImportManager> m_imports;
    std::unique_ptr<CPageStrippingDriver> m_driver;
    CPageFormatConfigApplicator m_applicator;
    CPFSEngine* m_engine = nullptr;
};

}  // namespace nvlhand::impl
