#include "ChainHostAdapter.h"

#include "HandlerBaseImpl.h"

namespace nvlhand::impl {

nvldata::CData& CChainHostAdapter::GetDataModel() { return m_impl.GetData(); }

nvldata::CHandler* CChainHostAdapter::GetDataHandler() { return m_impl.GetDataHandler(); }

const std::string& CChainHostAdapter::GetHandlerName() const { return m_impl.GetName(); }

nvlstatus::CStatusManager* CChainHostAdapter::GetStatusManager() {
    return &m_impl.GetStatusManager();
}

nvlcfg::CRecordSet* CChainHostAdapter::GetConfigRecordSet(const nvldata::CRecordSet& recordSet) {
    return m_impl.GetConfigDecoder().GetConfigRecordSet(recordSet);
}

RecordSetCfg CChainHostAdapter::GetRecordSetConfig(const nvlcfg::CRecordSet& recordSet) {
    return m_impl.GetConfigDecoder().GetRecordSetConfig(recordSet);
}

void CChainHostAdapter::FinaliseRecordSetPersistence(nvldata::CRecordSet& recordSet) {
    m_impl.FinaliseRecordSetPersistence(recordSet);
}

void CChainHostAdapter::RegisterPageFormattingEngine(CPFSEngine* engine) {
    m_impl.RegisterPageFormattingEngine(engine);
}

void CChainHostAdapter::DeregisterPageFormattingEngine(CPFSEngine* engine) {
    m_impl.DeregisterPageFormattingEngine(engine);
}

}  // namespace nvlhand::impl
