#pragma once

// The pieces of a data pipeline between handlers, shared by the two-process tests, the peer
// program and the pipeline benchmark:
//
//   CSourceModel     a master model of one handler ("Src": record sets "Prices" and "Secret",
//                    two layers) that changes itself round by round (deterministic), with one
//                    conflating update tracker per layer; it writes its image and, record by
//                    record, the changes its trackers collected, as data transactions. Every
//                    "Secret" operation goes into a chunk for the secret recipients only.
//   CReplicaEndpoint one handler's end of a data link: a handler data codec whose transactions
//                    are replayed onto a replica model, a tracker on the replica that is
//                    drained after each transaction, the latency of each transaction (from the
//                    start time the sender stamped), and the bytes of the golden message.
//   ConnectLx, PumpIo  a local-channel client link and a manual event loop for one link.
//
// Everything runs on the thread that owns it.

#include <PlexaroCore/DataModel.h>
#include <PlexaroCore/DataXact.h>
#include <PlexaroCore/HandlerDataCodec.h>
#include <PlexaroCore/UpdateTracker.h>

#include <Brantel/BTLIpcIO.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nvldata::testing {

// A message carrying raw body bytes under any ID (the golden frames of the routing tests).
inline constexpr std::uint32_t c_goldenMsgId = 0x7FFF0002;

class CRawBodyMsg : public btl::IBTLIpcMsg {
public:
    CRawBodyMsg(std::uint32_t msgId, std::vector<unsigned char> body)
        : m_msgId(msgId), m_body(std::move(body)) {}
    std::uint32_t GetMsgId() const override { return m_msgId; }
    void Stream(btl::IBTLOutStream& out) const override {
        out.WriteBytes(m_body.data(), m_body.size());
    }
    void Stream(btl::IBTLInStream& in) override;
    const std::vector<unsigned char>& GetBody() const { return m_body; }

private:
    std::uint32_t m_msgId;
    std::vector<unsigned char> m_body;
};

// Bytes as hex pairs separated by blanks ("83 41 42").
std::string HexBytes(const std::vector<unsigned char>& bytes);

// Microseconds of the monotonic clock, cut to 32 bits (the start time of a data transaction).
std::uint32_t NowMicros();

class CSourceModel {
public:
    static constexpr const char* c_handlerName = "Src";
    static constexpr const char* c_pricesName = "Prices";
    static constexpr const char* c_secretName = "Secret";

    CSourceModel(std::int32_t handlerId, std::vector<std::int32_t> secretRecipients,
                 std::size_t records = 20);
    ~CSourceModel();

    CData& Data() { return m_data; }
    CHandler& Handler() { return *m_handler; }

    // The whole handler, as an image.
    void BuildImage(CDataXact& xact);
    // One round of changes in a data update transaction; every tenth round (when `schema` is
    // given) also removes a record and adds another, written into `schema` (reset first), which
    // must go out before the round's updates. Returns the number of field changes made.
    std::uint64_t Change(std::uint64_t round, CDataXact* schema, bool& schemaWritten);
    // The changes the trackers hold for their first record (layer 0 first), then pops it. False
    // when both trackers are empty.
    bool NextUpdate(CDataXact& xact, CDataXactInfo::EXactType& type);
    std::uint64_t GetFieldsWritten() const { return m_fieldsWritten; }

private:
    void Populate();
    CRecord& AddPrice(const std::string& name, std::uint64_t seed);

    CData m_data{true};
    CHandler* m_handler = nullptr;
    CRecordSet* m_prices = nullptr;
    CRecordSet* m_secret = nullptr;
    std::vector<std::int32_t> m_secretRecipients;
    std::vector<std::string> m_priceNames;
    std::uint64_t m_nextPrice = 0;
    std::unique_ptr<utils::CUpdateTracker> m_trackers[2];
    std::uint64_t m_fieldsWritten = 0;
};

class CReplicaEndpoint : public IHandlerDataSink {
public:
    // Owns neither `io` nor anything the codec uses beyond its own driver. Without an IO there
    // is no codec: the owner calls OnSend itself. With `ack`, every transaction is answered
    // with HandlerReady(sender, false), for senders that keep a window of transactions in
    // flight.
    explicit CReplicaEndpoint(btl::IBTLIpcIO* io, bool ack = false);
    ~CReplicaEndpoint();

    CHandlerDataCodec& Codec();
    CData& Data() { return m_data; }
    // A HandlerReady with response true arrived: the sender is done.
    bool IsDone() const { return m_done; }
    bool IsClosed() const { return m_closed; }
    std::uint64_t GetTransactions() const { return m_transactions; }
    std::uint64_t GetFieldsApplied() const { return m_fieldsApplied; }
    std::uint64_t GetFieldsDrained() const { return m_fieldsDrained; }
    const std::vector<std::uint32_t>& GetLatencies_us() const { return m_latencies_us; }
    const std::vector<unsigned char>& GetGoldenBody() const { return m_golden; }
    std::string GetFailure() const { return m_failure; }

    void OnWriteMsg() override {}
    void OnPeerDisconnected(std::int32_t) override {}
    void OnClosed() override { m_closed = true; }
    void OnHandlerReady(std::int32_t sender, bool response) override;
    void OnSend(std::int32_t sender, CDataXactInfo::EXactType type, const CDataXact& xact,
                std::uint32_t startTime) override;

private:
    class CCodec;

    void DrainTracker();

    CData m_data{false};
    std::unique_ptr<CCodec> m_codec;
    std::unique_ptr<utils::CUpdateTracker> m_tracker;
    const bool m_ack;
    bool m_done = false;
    bool m_closed = false;
    std::uint64_t m_transactions = 0;
    std::uint64_t m_fieldsApplied = 0;
    std::uint64_t m_fieldsDrained = 0;
    std::vector<std::uint32_t> m_latencies_us;
    std::vector<unsigned char> m_golden;
    std::string m_failure;
};

// Connects to a local-channel address within the time-out; null on failure.
std::unique_ptr<btl::IBTLIpcIO> ConnectLx(const std::string& address, std::uint32_t timeout_ms);
// Waits at most timeout_ms for the link and dispatches it once. False when the link closed.
bool PumpIo(btl::IBTLIpcIO& io, std::uint32_t timeout_ms);

}  // namespace nvldata::testing
