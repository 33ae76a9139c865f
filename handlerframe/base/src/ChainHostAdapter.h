#pragma once

// nvlhand::impl::CChainHostAdapter: what the chain, chain-import and page components ask of
// their handler. The program's virtual operations are asked as CHandlerChainHost asks them;
// the rest is answered from the implementation directly, because the components are made
// while the handler base is still being constructed, before its public operations work.
//
// Threads: the handler's event-loop thread.

#include <HandlerFrame/HandlerChainHost.h>

namespace nvlhand::impl {

class CHandlerBaseImpl;

class CChainHostAdapter : public CHandlerChainHost {
public:
    CChainHostAdapter(CHandlerBaseImpl& impl, CHandlerBase& base)
        : CHandlerChainHost(base), m_impl(impl) {}

    nvldata::CData& GetDataModel() override;
    nvldata::CHandler* GetDataHandler() override;
    const std::string& GetHandlerName() const override;
    nvlstatus::CStatusManager* GetStatusManager() override;
    nvlcfg::CRecordSet* GetConfigRecordSet(const nvldata::CRecordSet& recordSet) override;
    RecordSetCfg GetRecordSetConfig(const nvlcfg::CRecordSet& recordSet) override;
    void FinaliseRecordSetPersistence(nvldata::CRecordSet& recordSet) override;
    void RegisterPageFormattingEngine(CPFSEngine* engine) override;
    void DeregisterPageFormattingEngine(CPFSEngine* engine) override;

private:
    CHandlerBaseImpl& m_impl;
};

}  // namespace nvlhand::impl
