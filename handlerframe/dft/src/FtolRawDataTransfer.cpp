#include "HandlerFrame/FtolRawDataTransfer.h"

#include <HandlerFrame/FtolEndpoint.h>
#include <HandlerFrame/FtolHost.h>
#include <HandlerFrame/FtolManager.h>
#include <HandlerFrame/HandlerBase.h>
#include <HandlerFrame/OvrelUpdates.h>

#include <vector>

namespace nvlhand {

// The manager's view of the handler; the notification sink answers only record look-ups, the
// rest of it belongs to Ovrel feedback, which raw data does not have.
class CFtolRawDataTransfer::CImpl : public ovrel::IFtolHost,
                                    public ovrel::INotificationManagerSink {
public:
    CImpl(CHandlerBase& handler, IFtolRawDataTransferSendSink* sink, const std::string& partner)
        : m_handler(handler),
          m_pSink(sink),
          m_partners(ovrel::ResolvePartnerAddresses(partner)),
          m_updates(handler.GetDataModel(), CHandlerBase::GetInputLayer()),
          m_manager(this, *this, m_updates, true) {}

    ovrel::CFtolManager& Manager() { return m_manager; }

    // ovrel::IFtolHost
    bool IsHandlerActivated() const override { return m_handler.IsHandlerActivated(); }
    nvldata::CData& GetDataModel() override { return m_handler.GetDataModel(); }
    nvldata::CHandler* GetHandler() override { return m_handler.GetHandler(); }
    btl::BTLEventManager& GetEvtMgr() override { return m_handler.GetEvtMgr(); }
    bool GetFtolPipeAddress(btl::BTLIpcAddress& address, bool& listen,
                            std::size_t index) const override {
        return m_handler.GetFtolPipeAddress(address, listen, index);
    }
    std::vector<std::string> GetFtolPartnerAddresses() const override { return m_partners; }
    void FlushPersistentData(const nvldata::CRecordSet& recordSet) override {
        m_handler.FlushPersistentData(recordSet);
    }
    std::uint64_t GetInputLayer() const override { return CHandlerBase::GetInputLayer(); }
    std::int64_t GetRawDataLayer() const override {
        const std::uint64_t raw = m_handler.GetRawDataLayer();
        return raw == CHandlerBase::c_nNoRawDataLayer ? -1 : static_cast<std::int64_t>(raw);
    }

    // ovrel::INotificationManagerSink
    nvldata::CRecord* GetDataRecord(const std::string& record) override {
        return m_pSink == nullptr ? nullptr : m_pSink->GetDataRecord(record);
    }
    void OnOutputContributionState(ovrel::EOutputHandlerState) override {}
    void OnSendACK(nvldata::CRecord&, ovrel::ITagData*, int, bool) override {}
    void OnSendThrottle(nvldata::CRecord&, ovrel::ITagData*, int, int, int, int, int) override {}
    void OnSendNAK(nvldata::CRecord&, ovrel::ITagData*, int) override {}
    void OnDropRecord(nvldata::CRecord&) override {}
    void CreateFtolUpdateTag(ovrel::TagDataPtr&) override {}

private:
    CHandlerBase& m_handler;
    IFtolRawDataTransferSendSink* m_pSink;
    std::vector<std::string> m_partners;
    ovrel::CUpdateManager m_updates;
    // Declared after the update manager, which it uses.
    ovrel::CFtolManager m_manager;
};

CFtolRawDataTransfer::CFtolRawDataTransfer(CHandlerBase& handler,
                                           IFtolRawDataTransferSendSink* sink,
                                           const std::string& partner)
    : m_impl(std::make_unique<CImpl>(handler, sink, partner)) {}

CFtolRawDataTransfer::~CFtolRawDataTransfer() = default;

void CFtolRawDataTransfer::OnActivated() {
    m_impl->Manager().OnActivated();
}

void CFtolRawDataTransfer::OnTimer() {
    m_impl->Manager().OnTimer();
}

ovrel::CFtolManager& CFtolRawDataTransfer::GetFtolManager() {
    return m_impl->Manager();
}

}  // namespace nvlhand
