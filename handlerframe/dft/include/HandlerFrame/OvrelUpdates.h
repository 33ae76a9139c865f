#pragma once

// The input handler's side of Ovrel feedback. Every update of a record is numbered with a
// Plexaro sequence number (written into the record's "NUVOLAR_SEQ_NO" field in the input layer,
// so that it travels to the output handlers) and its tag, the handler's reply details, is
// queued on the record until feedback for that number arrives. Feedback is cumulative: an ACK,
// NAK or throttle message for N answers every queued update of the record up to N, oldest
// first. Before an update is accepted the shared record status table is consulted, and a record
// the destination refuses (or an unavailable table) is NAKed at once.
//
// Numbers start at 0 for each record and wrap to 0 after 2147483647. The notification manager
// owns the update manager; tags still queued when their record goes are destroyed unanswered.
// Threads: the handler's event-manager thread only.

#include <HandlerFrame/DataChangeListeners.h>
#include <HandlerFrame/FtolMsgs.h>
#include <PlexaroCore/DataChange.h>
#include <PlexaroCore/LocalData.h>
#include <PlexaroCore/OvrelMsgs.h>

#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <string>

namespace nvldata {
class CData;
class CField;
class CHandler;
class CRecord;
}  // namespace nvldata

namespace ovrel {

class CRecordStatusTable;
class CFtolManager;
class IFtolHost;

class COvrelUpdateException : public std::exception {
public:
    const char* what() const noexcept override { return "COvrelUpdateException"; }
};

// The requests that feedback makes of the handler.
class INotificationManagerSink {
public:
    virtual nvldata::CRecord* GetDataRecord(const std::string& record) = 0;
    virtual void OnOutputContributionState(EOutputHandlerState state) = 0;
    virtual void OnSendACK(nvldata::CRecord& record, ITagData* tag, int value,
                           bool fromDestination) = 0;
    virtual void OnSendThrottle(nvldata::CRecord& record, ITagData* tag, int code, int t1, int t2,
                                int t3, int t4) = 0;
    virtual void OnSendNAK(nvldata::CRecord& record, ITagData* tag, int code) = 0;
    virtual void OnDropRecord(nvldata::CRecord& record) = 0;
    virtual void CreateFtolUpdateTag(TagDataPtr& tag) = 0;

protected:
    ~INotificationManagerSink() = default;
};

// What the data fault-tolerance manager learns of tags and feedback (absent outside a pair).
class IFtolUpdateObserver {
public:
    virtual void CacheUpdateTag(nvldata::CRecord& record, const TagDataPtr& tag,
                                std::int32_t sequence) = 0;
    virtual void CancelUpdateTag(nvldata::CRecord& record, std::int32_t sequence) = 0;
    virtual void SendFeedbackACK(const std::string& record, std::int32_t sequence) = 0;
    virtual void SendFeedbackThrottle(const std::string& record, std::int32_t sequence) = 0;

protected:
    ~IFtolUpdateObserver() = default;
};

// The queued updates of one record.
class CRecordUpdates : public nvlcmn::ILocalData {
public:
    struct Entry {
        std::int32_t sequence;
        TagDataPtr tag;
    };
    static constexpr std::int32_t c_nAllUpdates = -2;

    CRecordUpdates(nvldata::CRecord& record, std::uint64_t layer)
        : m_record(record), m_nLayer(layer) {}

    std::int32_t AddUpdate(TagDataPtr tag);
    void AddUpdateWithSeqNo(TagDataPtr tag, std::int32_t sequence, bool writeField);
    std::int32_t CancelLastUpdate();
    void CancelUpdate(std::int32_t sequence);
    ITagData* GetUpdateTag(std::int32_t sequence) const;
    // Drops the entries from the oldest up to and including the first with `sequence`; none
    // when no entry has it (feedback the active partner reports to the backup).
    void DropUpTo(std::int32_t sequence);
    // Calls `answer` for each entry of the range of `sequence` (oldest first), then removes it.
    template <class Answer>
    void AnswerRange(std::int32_t sequence, Answer&& answer);

    std::int32_t GetCurrent() const { return m_nCurrent; }
    const std::deque<Entry>& GetUpdates() const { return m_updates; }

private:
    nvldata::CField& Field();
    void CreateField(const std::string& name);
    void SetCurrent(std::int32_t sequence, bool writeField);
    size_t RangeEnd(std::int32_t sequence) const;

    nvldata::CRecord& m_record;
    std::uint64_t m_nLayer;
    std::int32_t m_nCurrent = -1;
    nvldata::CField* m_pField = nullptr;
    std::deque<Entry> m_updates;
};

// Keeps a CRecordUpdates on every record added to the handler after its construction.
class CUpdateManager : public nvlhand::CDataSchemaListener {
public:
    CUpdateManager(nvldata::CData& data, std::uint64_t inputLayer);
    ~CUpdateManager();
    CUpdateManager(const CUpdateManager&) = delete;
    CUpdateManager& operator=(const CUpdateManager&) = delete;

    // Both throw COvrelUpdateException when the record has no CRecordUpdates.
    std::int32_t AddUpdate(nvldata::CRecord& record, TagDataPtr tag);
    void AddUpdateWithSeqNo(nvldata::CRecord& record, TagDataPtr tag, std::int32_t sequence,
                            bool writeField);
    std::int32_t CancelLastUpdate(nvldata::CRecord& record);
    void CancelUpdate(nvldata::CRecord& record, std::int32_t sequence);
    ITagData* GetUpdateTag(nvldata::CRecord& record, std::int32_t sequence);
    CRecordUpdates* GetRecordUpdates(nvldata::CRecord& record);

    void OnRecordAdd(const nvldata::CHandler&, const nvldata::CRecordSet&,
                     nvldata::CRecord& record) override;

private:
    CRecordUpdates& Require(nvldata::CRecord& record);

    nvldata::CData& m_data;
    std::uint64_t m_nInputLayer;
    std::uint64_t m_nRecordSlot;
};

class CNotificationManager {
public:
    // `table` (the handler's shared record status table) and the observer are not owned.
    // `handler` names the handler's node of `data`, which may not exist yet.
    CNotificationManager(INotificationManagerSink* sink, nvldata::CData& data, std::string handler,
                         std::uint64_t inputLayer, CRecordStatusTable* table);
    ~CNotificationManager();
    CNotificationManager(const CNotificationManager&) = delete;
    CNotificationManager& operator=(const CNotificationManager&) = delete;

    // When the handler opens its Kernel links: creates the data fault-tolerance manager
    // (replacing an earlier one) unless `ftolMode` is 'N'. `host` is not owned.
    void Connect(IFtolHost& host, char ftolMode);
    // The handler's timer tick and activation, passed to the fault-tolerance manager.
    void OnTimer();
    void OnActivated();
    CFtolManager* GetFtolManager() { return m_pFtolManager.get(); }

    // The framework owns `tag` from here on. False: refused at once (NAK and drop requested).
    bool OvrelUpdate(nvldata::CRecord& record, TagDataPtr tag);
    void OvrelCancelUpdate(nvldata::CRecord& record);
    void OvrelNAKAllQueuedInserts();

    void OnOvrelACKMessage(const std::string& record, std::int32_t sequence, int value, bool flag);
    void OnOvrelNAKMessage(const std::string& record, std::int32_t sequence, int code);
    void OnOvrelThrottleMessage(const std::string& record, std::int32_t sequence, int code, int t1,
                                int t2, int t3, int t4);
    void InformOutputContributionState(EOutputHandlerState state);
    void OnOvrelPeerDisconnect() { InformOutputContributionState(EOutputHandlerState(2)); }

    void SetFtolObserver(IFtolUpdateObserver* observer) { m_pFtol = observer; }
    CUpdateManager& GetUpdateManager() { return m_updates; }
    EOutputHandlerState GetOutputContributionState() const { return m_eOutputState; }

    // NAK codes that make the handler drop the record.
    static bool IsDropCode(int code);

private:
    void Refuse(nvldata::CRecord& record, const TagDataPtr& tag, int code);

    INotificationManagerSink* m_pSink;
    nvldata::CData& m_data;
    std::string m_handler;
    CRecordStatusTable* m_pTable;
    CUpdateManager m_updates;
    EOutputHandlerState m_eOutputState = EOutputHandlerState(0);
    IFtolUpdateObserver* m_pFtol = nullptr;
    // Declared after the update manager, which it uses, so that it goes first.
    std::unique_ptr<CFtolManager> m_pFtolManager;
};

}  // namespace ovrel
