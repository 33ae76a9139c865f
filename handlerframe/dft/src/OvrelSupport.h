#pragma once

// nvlhand::impl::COvrelSupport: the Ovrel edition's part of the handler base. Created by the
// handler base only when the installation runs the Ovrel edition, before the configuration
// builds the handler's records, and destroyed before the handler leaves the data model. It
// owns the handler's shared record status table (created by an output handler, attached to by
// an input handler), the input handler's notification manager (numbering, queued tags, feedback
// and the data fault-tolerance manager of a pair), the "Kernel-Ovrel" feedback link, and the
// output handler's contribution feedback; it answers for the handler base to all of them.
//
// Nothing here ends the handler: send failures on the feedback link are error lines.
// Threads: the handler's event-manager thread only.

#include <Brantel/BTLClientConnector.h>
#include <HandlerFrame/AsyncFeedback.h>
#include <HandlerFrame/FtolHost.h>
#include <HandlerFrame/OvrelEndpoint.h>
#include <HandlerFrame/OvrelUpdates.h>
#include <HandlerFrame/RecordStatusTable.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace nvlhand {
class CHandlerBase;
}

namespace nvlhand::impl {

class COvrelSupport : public ovrel::IFtolHost,
                      public ovrel::INotificationManagerSink,
                      public IOvrelFeedbackHost,
                      public ovrel::IAsyncFeedbackSink {
public:
    // `partner`: the partner server's host name of a fault-tolerant pair (may be empty).
    COvrelSupport(CHandlerBase& base, nvldata::CData& data, btl::BTLEventManager& events,
                  std::uint32_t mode, std::string partner);
    ~COvrelSupport();
    COvrelSupport(const COvrelSupport&) = delete;
    COvrelSupport& operator=(const COvrelSupport&) = delete;

    // When the handler opens its Kernel links: the feedback link and, for an input handler,
    // the notification manager's fault-tolerance manager.
    void Connect(std::int32_t handlerId);
    void OnTick();
    void OnActivated();
    // An input handler announced itself to `handlerId`: the feedback handshake starts.
    void OnHandlerAnnounced(std::int32_t handlerId);

    ovrel::CNotificationManager* GetNotificationManager() { return m_pNotifications.get(); }
    ovrel::CRecordStatusTable& GetRecordStatusTable() { return m_table; }
    // Creates the contribution feedback on first use while the feedback link object exists.
    void AsyncFeedbackConfigure(const std::vector<int>& severity, int defaultCode,
                                int combinationStart, int ackCode);
    ovrel::CAsyncFeedbackImpl* GetAsyncFeedback() { return m_pFeedback.get(); }
    // Input status data (not from an output handler) and the output status page (not from an
    // input handler) to the feedback peer; a failure is an error line.
    void SendInputStatusData(const ovrel::COvrelStatusData& status, bool flag);
    void SendStatusPage(const ovrel::COvrelStatusPage& page);

    // ovrel::IFtolHost
    bool IsHandlerActivated() const override;
    nvldata::CData& GetDataModel() override { return m_data; }
    nvldata::CHandler* GetHandler() override;
    btl::BTLEventManager& GetEvtMgr() override { return m_events; }
    bool GetFtolPipeAddress(btl::BTLIpcAddress& address, bool& listen,
                            std::size_t index) const override;
    std::vector<std::string> GetFtolPartnerAddresses() const override;
    void FlushPersistentData(const nvldata::CRecordSet& recordSet) override;
    std::uint64_t GetInputLayer() const override { return 1; }
    std::int64_t GetRawDataLayer() const override;

    // ovrel::INotificationManagerSink
    nvldata::CRecord* GetDataRecord(const std::string& record) override;
    void OnOutputContributionState(ovrel::EOutputHandlerState state) override;
    void OnSendACK(nvldata::CRecord& record, ovrel::ITagData* tag, int value,
                   bool fromDestination) override;
    void OnSendThrottle(nvldata::CRecord& record, ovrel::ITagData* tag, int code, int t1, int t2,
                        int t3, int t4) override;
    void OnSendNAK(nvldata::CRecord& record, ovrel::ITagData* tag, int code) override;
    void OnDropRecord(nvldata::CRecord& record) override;
    void CreateFtolUpdateTag(ovrel::TagDataPtr& tag) override;

    // IOvrelFeedbackHost
    void OnAsyncFeedbackConnect(std::int32_t source) override;
    void OnOvrelPeerDisconnect(std::int32_t peer) override;
    void OnOvrelContributionState(std::int32_t source, ovrel::EOutputHandlerState state) override;
    void OnOvrelACKMessage(std::int32_t source, const std::string& record, std::int32_t sequence,
                           int value, bool flag) override;
    void OnOvrelThrottleMessage(std::int32_t source, const std::string& record,
                                std::int32_t sequence, int v1, int v2, int v3, int v4,
                                int v5) override;
    void OnOvrelNAKMessage(std::int32_t source, const std::string& record, std::int32_t sequence,
                           int code) override;
    void OnOvrelInputStatusMessage(std::int32_t source, const ovrel::COvrelStatusData& data,
                                   bool flag) override;
    void OnOvrelOutputStatusPage(std::int32_t source, const ovrel::COvrelStatusPage& page) override;

    // ovrel::IAsyncFeedbackSink
    void OnSendACK(const std::string& record, std::int32_t sequence, int value,
                   bool fromDestination) override;
    void OnSendNAK(const std::string& record, std::int32_t sequence, int code) override;
    void OnSendThrottle(const std::string& record, std::int32_t sequence, int code, int t1, int t2,
                        int t3, int t4) override;
    void OnContributionState(ovrel::EOutputHandlerState state) override;

private:
    bool IsInput() const;
    bool IsOutput() const;
    // The feedback link's endpoint while it is up; null otherwise.
    COvrelEndpoint* Feedback();
    template <class Send>
    void SendFeedback(const char* what, Send&& send);
    // An input handler offers itself as feedback peer to every handler it announced itself
    // to, once per feedback connection that has no peer yet.
    void OfferConnect();

    CHandlerBase& m_base;
    nvldata::CData& m_data;
    btl::BTLEventManager& m_events;
    std::uint32_t m_nMode;
    std::string m_partner;
    ovrel::CRecordStatusTable m_table;
    std::unique_ptr<ovrel::CNotificationManager> m_pNotifications;
    std::unique_ptr<TClientConnector<COvrelEndpoint>> m_pFeedbackLink;
    std::unique_ptr<ovrel::CAsyncFeedbackImpl> m_pFeedback;
    std::set<std::int32_t> m_announced;
    const COvrelEndpoint* m_pOffered = nullptr;
};

}  // namespace nvlhand::impl
