#pragma once

// ovrel::CFtolManager keeps the backup input handler of an Ovrel pair in step with the active
// one over the data fault-tolerance connection (FtolEndpoint.h), which it owns together with
// the data image and change tracking (OvrelFtolData.h). Whether the handler is activated
// decides its side:
//  - active: when the link comes up or the handler becomes active it sends an image clear
//    request, every stored update tag and an image of the handler's data, then tracks changes;
//    afterwards the schema changes of dynamic record sets at each transaction end, one cached
//    tag or one tracked record per write opportunity, the feedback its handler receives, and
//    the answers to image requests;
//  - backup: replays the data it receives, stores the received tags under their sequence
//    numbers, drops the stored updates that feedback settles, and clears its dynamic data when
//    the active side announces a new image.
//
// Sends never throw: without a connected endpoint they are skipped (the endpoint logs failed
// writes). Nothing the partner sends ends the handler. Threads: the handler's event-manager
// thread only.

#include <HandlerFrame/FtolEndpoint.h>
#include <HandlerFrame/OvrelFtolData.h>
#include <HandlerFrame/OvrelUpdates.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ovrel {

class IFtolHost;

class CFtolManager : public IOvrelFtolDataSink,
                     public IFtolEndpointSink,
                     public IFtolUpdateObserver {
public:
    // The connection uses the handler's pipe 1; neither the sink, the host nor the update
    // manager is owned.
    CFtolManager(INotificationManagerSink* sink, IFtolHost& host, CUpdateManager& updates,
                 bool trackSchemaAlways);
    ~CFtolManager();
    CFtolManager(const CFtolManager&) = delete;
    CFtolManager& operator=(const CFtolManager&) = delete;

    void OnTimer();
    void OnActivated();

    // IFtolUpdateObserver: the handler's tags and feedback (active side only).
    void CacheUpdateTag(nvldata::CRecord& record, const TagDataPtr& tag,
                        std::int32_t sequence) override;
    void CancelUpdateTag(nvldata::CRecord& record, std::int32_t sequence) override;
    void SendFeedbackACK(const std::string& record, std::int32_t sequence) override;
    void SendFeedbackThrottle(const std::string& record, std::int32_t sequence) override;

    // IOvrelFtolDataSink
    void SendDataXact(std::int32_t type, nvldata::CDataXact& xact) override;
    void RequestImage(const std::string& recordSet, const std::string& record) override;
    void OnXactComplete() override;

    // IFtolEndpointSink
    void OnConnected(bool connected) override;
    void OnWriteReady() override;
    void CreateUpdateTag(TagDataPtr& tag) override;
    void OnUpdateTag(const std::string& recordSet, const std::string& record, const TagDataPtr& tag,
                     std::int32_t sequence) override;
    void OnFeedbackACK(const std::string& recordSet, const std::string& record,
                       std::int32_t sequence) override;
    void OnFeedbackThrottle(const std::string& recordSet, const std::string& record,
                            std::int32_t sequence) override;
    void OnFeedbackNAK(const std::string& recordSet, const std::string& record,
                       std::int32_t sequence) override;
    void OnData(std::int32_t type, nvldata::CDataXact& xact, std::uint32_t reserved) override;
    void OnImageRequest(const std::string& recordSet, const std::string& record) override;
    void OnImageClearRequest() override;

    // Withdraws a stored update on the backup (no message of the pipe leads here).
    void OnCancel(const std::string& recordSet, const std::string& record, std::int32_t sequence);

    CFtolConnection& GetConnection() { return *m_pConnection; }
    COvrelFtolData& GetData() { return m_data; }
    std::size_t GetSendLaterCount() const { return m_sendLater.size(); }
    std::size_t GetPendingImageRequestCount() const { return m_pendingImages.size(); }

private:
    struct CachedTag {
        std::string record;
        std::int32_t sequence;
    };

    void SendInitialData();
    void SendAllUpdateTags(CFtolEndpoint& endpoint);
    // The connected and initialised endpoint, or null.
    CFtolEndpoint* Connected();
    nvldata::CRecord* FindRecord(const std::string& recordSet, const std::string& record);
    void DropSettled(const std::string& recordSet, const std::string& record,
                     std::int32_t sequence);

    INotificationManagerSink* m_pSink;
    IFtolHost& m_host;
    CUpdateManager& m_updates;
    COvrelFtolData m_data;
    std::unique_ptr<CFtolConnection> m_pConnection;
    std::deque<CachedTag> m_sendLater;
    std::vector<std::pair<std::string, std::string>> m_pendingImages;
};

}  // namespace ovrel
