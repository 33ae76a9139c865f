#include <HandlerFrame/ChainsAndPages.h>
#include <PLXPageFormatEngine/PFSEngine.h>
#include <PlexaroCore/Handler.h>
#include <PlexaroCore/RecordSet.h>

namespace nvlhand::impl {

CChainsAndPages::CChainsAndPages(IChainHost& host, btl::BTLEventManager* evtMgr)
    : m_host(host),
      m_subscriber(std::make_unique<CChainSubscriber>(host)),
      m_imports(std::make_unique<CChainFileImportManager>(host, evtMgr)),
      m_applicator(&host) {}

CChainsAndPages::~CChainsAndPages() {
    m_driver.reset();
    m_imports.reset();
    m_subscriber.reset();
}

void CChainsAndPages::OnHandlerChainImportChanged(const nvlcfg::CHandler& handler) {
    m_imports->Reconfigure(handler);
}

void CChainsAndPages::OnRecordSetChainFileImportChanged(nvldata::CHandler& data,
                                                        const nvlcfg::CRecordSet& rs) {
    m_imports->ReconfigureRecordSet(data, rs);
}

void CChainsAndPages::OnRecordSetFieldsChanged(nvldata::CHandler& data,
                                               const nvlcfg::CRecordSet& rs) {
    if (nvldata::CRecordSet* dataRs = data.RecordSets().FindByName(rs.GetName()))
        m_imports->FieldIdsModified(*dataRs);
}

void CChainsAndPages::OnRecordSetPageStrippingChanged(const nvlcfg::CRecordSet& rs,
                                                      bool automaticStripping) {
    if (!automaticStripping) return;
    const PageStrippingSettings settings = m_host.GetRecordSetConfig(rs).pageStripping;
    if (!m_driver) {
        if (!IsPageStrippingWanted(settings)) return;
        m_driver = std::make_unique<CPageStrippingDriver>(m_host);
    }
    m_driver->OnRecordSetPageStrippingChanged(rs, settings);
}

void CChainsAndPages::OnRecordSetRemoved(const nvlcfg::CRecordSet& rs) {
    if (m_driver) m_driver->RemoveRecordSet(rs);
}

void CChainsAndPages::OnConfigXactEnd(const nvlcfg::CHandler* handler) {
    if (m_driver) m_driver->ApplyPendingReconfigurations();
    if (m_engine != nullptr && handler != nullptr) m_applicator.Apply(*handler, *m_engine);
}

void CChainsAndPages::RegisterPageFormattingEngine(CPFSEngine* engine,
                                                   const nvlcfg::CHandler* handler) {
    if (m_engine != nullptr && m_engine != engine) DeregisterPageFormattingEngine(m_engine);
    m_engine = engine;
    if (m_engine != nullptr && handler != nullptr) m_applicator.Apply(*handler, *m_engine);
}

void CChainsAndPages::DeregisterPageFormattingEngine(CPFSEngine* engine) {
    if (engine == nullptr || engine != m_engine) return;
    m_engine->PFSDeactivateAllPageGroups();
    m_applicator.Reset();
    m_engine = nullptr;
}

nvldata::CRecordSet* CChainsAndPages::GetPageStrippingDestinationRecordSet(
    const nvldata::CRecordSet& source) {
    return m_driver ? m_driver->GetDestinationRecordSet(source) : nullptr;
}

void CChainsAndPages::OnTimerTick() {
    m_imports->OnTimer();
    m_subscriber->Tick();
}

}  // namespace nvlhand::impl
