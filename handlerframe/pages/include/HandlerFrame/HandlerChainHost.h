#pragma once

// nvlhand::CHandlerChainHost: what the chain and page components ask of their handler,
// answered from a handler program's CHandlerBase, for programs that make their own page
// formatting engine (CPFSEngineWithChainSnapping's handler constructor uses one).
//
// Threads: the handler's event-loop thread. The handler base must outlive the host.

#include <HandlerFrame/ChainConfig.h>

namespace nvlhand {

class CHandlerBase;

class CHandlerChainHost : public IChainHost {
public:
    explicit CHandlerChainHost(CHandlerBase& handler) : m_handler(handler) {}
    virtual ~CHandlerChainHost() = default;

    nvldata::CData& GetDataModel() override;
    nvldata::CHandler* GetDataHandler() override;
    const std::string& GetHandlerName() const override;
    nvlstatus::CStatusManager* GetStatusManager() override;
    nvlcfg::CRecordSet* GetConfigRecordSet(const nvldata::CRecordSet& recordSet) override;
    RecordSetCfg GetRecordSetConfig(const nvlcfg::CRecordSet& recordSet) override;
    void OnGetChainConfig(nvldata::CRecordSet& recordSet, ChainConfig& config) override;
    std::string DecorateRecordName(const std::string& name,
                                   nvldata::CRecordSet& recordSet) override;
    void FinaliseRecordSetPersistence(nvldata::CRecordSet& recordSet) override;
    void OnNotifyPageStrippingSourceRecordSet(nvldata::CRecordSet& source,
                                              nvldata::CRecordSet* destination, std::int32_t width,
                                              std::int32_t height) override;
    void RegisterPageFormattingEngine(CPFSEngine* engine) override;
    void DeregisterPageFormattingEngine(CPFSEngine* engine) override;
    bool OnIsGeneratePFSTimestamp(const nvldata::CRecordSet& recordSet) override;

private:
    CHandlerBase& m_handler;
};

}  // namespace nvlhand
