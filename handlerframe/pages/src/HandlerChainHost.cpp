#include <HandlerFrame/HandlerBase.h>
#include <HandlerFrame/HandlerChainHost.h>
#include <HandlerFrame/HandlerStatusManager.h>

namespace nvlhand {

nvldata::CData& CHandlerChainHost::GetDataModel() {
    return m_handler.GetDataModel();
}

nvldata::CHandler* CHandlerChainHost::GetDataHandler() {
    return m_handler.GetHandler();
}

const std::string& CHandlerChainHost::GetHandlerName() const {
    return m_handler.GetHandlerName();
}

nvlstatus::CStatusManager* CHandlerChainHost::GetStatusManager() {
    return &m_handler.GetHandlerStatusManager();
}

nvlcfg::CRecordSet* CHandlerChainHost::GetConfigRecordSet(const nvldata::CRecordSet& recordSet) {
    return m_handler.GetConfigRecordSet(recordSet);
}

RecordSetCfg CHandlerChainHost::GetRecordSetConfig(const nvlcfg::CRecordSet& recordSet) {
    return m_handler.GetRecordSetConfig(recordSet);
}

void CHandlerChainHost::OnGetChainConfig(nvldata::CRecordSet& recordSet, ChainConfig& config) {
    m_handler.OnGetChainConfig(recordSet, config);
}

std::string CHandlerChainHost::DecorateRecordName(const std::string& name,
                                                  nvldata::CRecordSet& recordSet) {
    return m_handler.DecorateRecordName(name, recordSet);
}

void CHandlerChainHost::FinaliseRecordSetPersistence(nvldata::CRecordSet& recordSet) {
    m_handler.FinaliseRecordSetPersistence(recordSet);
}

void CHandlerChainHost::OnNotifyPageStrippingSourceRecordSet(nvldata::CRecordSet& source,
                                                             nvldata::CRecordSet* destination,
                                                             std::int32_t width,
                                                             std::int32_t height) {
    m_handler.OnNotifyPageStrippingSourceRecordSet(source, destination, width, height);
}

void CHandlerChainHost::RegisterPageFormattingEngine(CPFSEngine* engine) {
    m_handler.RegisterPageFormattingEngine(engine);
}

void CHandlerChainHost::DeregisterPageFormattingEngine(CPFSEngine* engine) {
    m_handler.DeregisterPageFormattingEngine(engine);
}

bool CHandlerChainHost::OnIsGeneratePFSTimestamp(const nvldata::CRecordSet& recordSet) {
    return m_handler.OnIsGeneratePFSTimestamp(recordSet);
}

}  // namespace nvlhand
