#pragma once

// nvlhand::impl::CChainHostAdapter: what the chain, chain-import and page components ask of
// their handler, answered from the handler base and its program's virtual operations.
//
// Threads: the handler's event-loop thread.

#include <HandlerFrame/ChainConfig.h>

namespace nvlhand {
class CHandlerBase;
}

namespace nvlhand::impl {

class CHandlerBaseImpl;

class CChainHostAdapter : public IChainHost {
public:
    CChainHostAdapter(CHandlerBaseImpl& impl, CHandlerBase& base) : m_impl(impl), m_base(base) {}

    nvldata::CData& GetDataModel() override;
    nvldata::CHandler* GetDataHandler() override;
    const std::string& GetHandlerName() const override;
    nvlstatus::CStatusManager* GetStatusManager() override;
    nvlcfg::CRecordSet* GetConfigRecordSet(const nvldata::CRecordSet& recordSet) override;
    RecordSetCfg GetRecordSetConfig(const nvlcfg::CRecordSet& recordSet) override;
    void OnGetChainConfig(nvldata::CRecordSet& recordSet, ChainConfig& config) override;
    std::string DecorateRecordName(const std::string& name, nvldata::CRecordSet& recordSet) override;
    void FinaliseRecordSetPersistence(nvldata::CRecordSet& recordSet) override;
    void OnNotifyPageStrippingSourceRecordSet(nvldata::CRecordSet& source,
                                              nvldata::CRecordSet* destination, std::int32_t width,
                                              std::int32_t height) override;
    void RegisterPageFormattingEngine(CPFSEngine* engine) override;
    void DeregisterPageFormattingEngine(CPFSEngine* engine) override;
    bool OnIsGeneratePFSTimestamp(const nvldata::CRecordSet& recordSet) override;

private:
    CHandlerBaseImpl& m_impl;
    CHandlerBase& m_base;
};

}  // namespace nvlhand::impl
