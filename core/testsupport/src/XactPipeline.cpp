#include <PlexaroCoreTesting/XactPipeline.h>

#include <PlexaroCoreTesting/ModelReplica.h>

#include <Brantel/BTLIpcFactory.h>
#include <Brantel/BTLKernelObject.h>

#include <time.h>
#include <chrono>
#include <cstdio>
#include <thread>

namespace nvldata::testing {

void CRawBodyMsg::Stream(btl::IBTLInStream& in) {
    const std::size_t remaining = in.GetRemaining();
    m_body.resize(remaining == btl::c_nRemainingUnknown ? 0 : remaining);
    if (!m_body.empty()) in.ReadBytes(m_body.data(), m_body.size());
}

std::string HexBytes(const std::vector<unsigned char>& bytes) {
    std::string text;
    char piece[4];
    for (unsigned char byte : bytes) {
        std::snprintf(piece, sizeof piece, "%s%02X", text.empty() ? "" : " ", byte);
        text += piece;
    }
    return text;
}

std::uint32_t NowMicros() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t micros = static_cast<std::uint64_t>(now.tv_sec) * 1000000u +
                                 static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
    return static_cast<std::uint32_t>(micros);
}

namespace {

// Writes the fields a tracker enumerates into a transaction on one layer.
class CXactFieldWriter : public utils::IUpdateTrackerFieldEnum {
public:
    CXactFieldWriter(CDataXact& xact, std::uint64_t layer) : m_xact(xact), m_layer(layer) {}
    void OnUTEField(CRecord&, std::uint64_t fieldId, const CValue& value) override {
        m_xact.UpdateField(fieldId, m_layer, value);
        ++written;
    }
    void OnUTEFieldPartial(CRecord&, std::uint64_t fieldId, const CValue& value, std::uint64_t from,
                           std::uint64_t to) override {
        std::string part;
        value.GetPartialString(from, to, part);
        m_xact.UpdateFieldPartial(fieldId, m_layer, part, from, value.GetTimestamp(),
                                  value.GetOrigReprHint());
        ++written;
    }
    std::uint64_t written = 0;

private:
    CDataXact& m_xact;
    std::uint64_t m_layer;
};

// Counts what a tracker hands out.
class CFieldCounter : public utils::IUpdateTrackerFieldEnum {
public:
    void OnUTEField(CRecord&, std::uint64_t, const CValue&) override { ++count; }
    void OnUTEFieldPartial(CRecord&, std::uint64_t, const CValue&, std::uint64_t,
                           std::uint64_t) override {
        ++count;
    }
    std::uint64_t count = 0;
};

enum PriceField : std::uint64_t { f_Bid, f_Ask, f_Size, f_Name, f_Note };
enum SecretField : std::uint64_t { f_Level, f_Text };

}  // namespace

CSourceModel::CSourceModel(std::int32_t handlerId, std::vector<std::int32_t> secretRecipients,
                           std::size_t records)
    : m_secretRecipients(std::move(secretRecipients)) {
    m_handler = &m_data.Handlers().Add(c_handlerName);
    m_handler->AllocateLayer("Outgoing Data");
    m_handler->AllocateLayer("Incoming Data");
    m_handler->Properties().SetPropertyLong(CHandler::prop_HandlerId, handlerId, true);
    m_handler->Properties().SetPropertyString(CHandler::prop_Class, "PipelineSource", true);
    m_prices = &m_handler->RecordSets().Add(c_pricesName);
    for (const char* name : {"Bid", "Ask", "Size", "Name", "Note"}) m_prices->FieldDefs().Add(name);
    m_secret = &m_handler->RecordSets().Add(c_secretName);
    for (const char* name : {"Level", "Text"}) m_secret->FieldDefs().Add(name);
    for (std::size_t k = 0; k < records; ++k) {
        m_priceNames.push_back("P" + std::to_string(m_nextPrice++));
    }
    for (const char* name : {"S0", "S1", "S2"}) m_secret->Records().Add(name);
    Populate();
    for (std::uint64_t layer = 0; layer < 2; ++layer)
        m_trackers[layer] = std::make_unique<utils::CUpdateTracker>(*m_handler, layer);
}

CSourceModel::~CSourceModel() {
    for (auto& tracker : m_trackers) tracker.reset();
}

CRecord& CSourceModel::AddPrice(const std::string& name, std::uint64_t seed) {
    CRecord& record = m_prices->Records().Add(name);
    record.GetField(f_Bid).SetValueDouble(0, 100.0 + static_cast<double>(seed));
    record.GetField(f_Ask).SetValueDouble(0, 100.5 + static_cast<double>(seed));
    record.GetField(f_Size).SetValueLong(1, static_cast<std::int32_t>(seed));
    record.GetField(f_Name).SetValueString(0, "Name " + name, CValue::orh_ASCII);
    record.GetField(f_Note).SetValueString(0, "..........", CValue::orh_ASCII);
    return record;
}

void CSourceModel::Populate() {
    CScopedDataXact scope(m_data, CDataXactInfo::type_InitialConfig);
    for (std::size_t k = 0; k < m_priceNames.size(); ++k) AddPrice(m_priceNames[k], k);
    std::int32_t level = 1;
    m_secret->Records().ForEachItem([&](CRecord& record) {
        record.GetField(f_Level).SetValueLong(0, level++);
        record.GetField(f_Text).SetValueString(0, "secret " + record.GetName(), CValue::orh_ASCII);
    });
}

void CSourceModel::BuildImage(CDataXact& xact) {
    BuildHandlerImage(*m_handler, xact, {c_secretName}, &m_secretRecipients);
}

std::uint64_t CSourceModel::Change(std::uint64_t round, CDataXact* schema, bool& schemaWritten) {
    schemaWritten = false;
    std::uint64_t changes = 0;
    CScopedDataXact scope(m_data, CDataXactInfo::type_DataUpdate);
    if (schema != nullptr && round % 10 == 9 && !m_priceNames.empty()) {
        // Replace the oldest record by a new one, and tell the replicas in the same order.
        const std::string removed = m_priceNames.front();
        m_priceNames.erase(m_priceNames.begin());
        const std::string added = "P" + std::to_string(m_nextPrice++);
        m_prices->Records().Remove(removed);
        AddPrice(added, round);
        m_priceNames.push_back(added);
        changes += 5;
        schema->Reset();
        schema->BeginEdit(CDataXact::ent_Handler, c_handlerName);
        schema->BeginEdit(CDataXact::ent_RecordSet,
                          m_prices->Properties().GetPropertyLong(CRecordSet::prop_RecordSetId));
        schema->Remove(CDataXact::ent_Record, removed);
        schema->BeginAdd(CDataXact::ent_Record, added);
        schema->EndEdit(CDataXact::ent_Record);
        schema->EndEdit(CDataXact::ent_RecordSet);
        schema->EndEdit(CDataXact::ent_Handler);
        schemaWritten = true;
    }
    const std::size_t count = m_priceNames.size();
    for (std::uint64_t k = 0; k < 4 && count != 0; ++k) {
        CRecord& record = m_prices->Records().GetByName(m_priceNames[(round * 7 + k * 3) % count]);
        const double base = 100.0 + static_cast<double>(round % 97) * 0.25 + static_cast<double>(k);
        // The bid moves twice: the trackers send its last value once.
        record.GetField(f_Bid).SetValueDouble(0, base - 1.0);
        record.GetField(f_Bid).SetValueDouble(0, base);
        record.GetField(f_Ask).SetValueDouble(0, base + 0.5);
        CField& size = record.GetField(f_Size);
        size.SetPostUser(1, 7, static_cast<std::uint32_t>(round));
        size.SetValueLong(1, static_cast<std::int32_t>(round * 10 + k));
        changes += 4;
        if (k == 0) {
            record.GetField(f_Name).SetValueString(0, "Round " + std::to_string(round),
                                                   CValue::orh_ASCII);
            record.GetField(f_Note).SetValuePartial(0, std::to_string(round % 10), round % 8, 0,
                                                    CValue::orh_ASCII);
            changes += 2;
        }
    }
    if (round % 3 == 0) {
        CRecord& record = m_secret->Records().GetByName("S" + std::to_string((round / 3) % 3));
        record.GetField(f_Level).SetValueLong(0, static_cast<std::int32_t>(round));
        record.GetField(f_Text).SetValueString(0, "secret round " + std::to_string(round),
                                               CValue::orh_ASCII);
        changes += 2;
    }
    return changes;
}

bool CSourceModel::NextUpdate(CDataXact& xact, CDataXactInfo::EXactType& type) {
    for (std::uint64_t layer = 0; layer < 2; ++layer) {
        utils::CUpdateTracker& tracker = *m_trackers[layer];
        CRecord* record = tracker.GetFirst();
        if (record == nullptr) continue;
        type = CDataXactInfo::type_DataUpdate;
        tracker.GetTransactionType(record, type);
        const CRecordSet& recordSet = record->GetParent();
        const bool secret = &recordSet == m_secret;
        xact.Reset();
        if (secret)
            xact.BeginChunk(m_secretRecipients.data(),
                            m_secretRecipients.data() + m_secretRecipients.size());
        xact.BeginEdit(CDataXact::ent_Handler, c_handlerName);
        xact.BeginEdit(CDataXact::ent_RecordSet,
                       recordSet.Properties().GetPropertyLong(CRecordSet::prop_RecordSetId));
        xact.BeginEdit(CDataXact::ent_Record, record->GetName());
        CXactFieldWriter writer(xact, layer);
        tracker.EnumerateFirstFields(writer);
        xact.EndEdit(CDataXact::ent_Record);
        xact.EndEdit(CDataXact::ent_RecordSet);
        xact.EndEdit(CDataXact::ent_Handler);
        if (secret) xact.EndChunk();
        tracker.PopFirst();
        m_fieldsWritten += writer.written;
        return true;
    }
    return false;
}

class CReplicaEndpoint::CCodec : public CHandlerDataCodec {
public:
    CCodec(btl::IBTLIpcIO* io, CReplicaEndpoint& owner)
        : CHandlerDataCodec(io, &owner), m_owner(owner) {}
    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                            std::uint32_t bodyLength) override {
        if (msgId != c_goldenMsgId) {
            CHandlerDataCodec::OnIpcDriverReadMsg(driver, msgId, bodyLength);
            return;
        }
        CRawBodyMsg raw(msgId, {});
        driver->ReadMsg(&raw);
        m_owner.m_golden = raw.GetBody();
    }

private:
    CReplicaEndpoint& m_owner;
};

CReplicaEndpoint::CReplicaEndpoint(btl::IBTLIpcIO* io, bool ack)
    : m_codec(io != nullptr ? std::make_unique<CCodec>(io, *this) : nullptr), m_ack(ack) {}

CHandlerDataCodec& CReplicaEndpoint::Codec() {
    return *m_codec;
}

CReplicaEndpoint::~CReplicaEndpoint() {
    m_tracker.reset();
    m_codec.reset();
}

void CReplicaEndpoint::OnHandlerReady(std::int32_t, bool response) {
    if (response) m_done = true;
}

void CReplicaEndpoint::OnSend(std::int32_t sender, CDataXactInfo::EXactType type,
                              const CDataXact& xact, std::uint32_t startTime) {
    try {
        CScopedDataXact scope(m_data, type, false, nullptr, startTime);
        CReplicaApplier applier(m_data);
        xact.Apply(&applier, false);
        m_fieldsApplied += applier.GetFieldUpdates();
    } catch (const std::exception& e) {
        if (m_failure.empty()) m_failure = e.what();
    }
    if (startTime != 0) m_latencies_us.push_back(NowMicros() - startTime);
    ++m_transactions;
    DrainTracker();
    if (m_ack && m_codec) m_codec->HandlerReady(sender, false);
}

void CReplicaEndpoint::DrainTracker() {
    if (!m_tracker) {
        CHandler* handler = m_data.Handlers().FindByName(CSourceModel::c_handlerName);
        if (handler == nullptr) return;
        m_tracker = std::make_unique<utils::CUpdateTracker>(*handler, 0);
    }
    CFieldCounter counter;
    while (!m_tracker->IsEmpty()) {
        m_tracker->EnumerateFirstFields(counter);
        m_tracker->PopFirst();
    }
    m_fieldsDrained += counter.count;
}

std::unique_ptr<btl::IBTLIpcIO> ConnectLx(const std::string& address, std::uint32_t timeout_ms) {
    struct Outcome : btl::IBTLIpcConnectorSink {
        btl::IBTLIpcIO* io = nullptr;
        bool done = false;
        void OnIpcConnectSuccess(const btl::BTLIpcAddress&, btl::IBTLIpcIO* made) override {
            io = made;
            done = true;
        }
        void OnIpcConnectFailure(const btl::BTLIpcAddress&) override { done = true; }
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    const btl::BTLIpcAddress target(address);
    while (std::chrono::steady_clock::now() < deadline) {
        std::unique_ptr<btl::IBTLIpcConnector> connector(
            btl::BTLIpcFactory::CreateConnector(target, false));
        if (!connector) return nullptr;
        Outcome outcome;
        if (connector->Connect(target, &outcome)) {
            while (!outcome.done && std::chrono::steady_clock::now() < deadline) {
                if (btl::WaitForObject(*connector, 100) == btl::kWaitObject0)
                    connector->OnObjectSignalled(connector.get());
            }
            if (outcome.io != nullptr) return std::unique_ptr<btl::IBTLIpcIO>(outcome.io);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return nullptr;
}

bool PumpIo(btl::IBTLIpcIO& io, std::uint32_t timeout_ms) {
    if (btl::WaitForObject(io, timeout_ms) != btl::kWaitObject0) return io.IsOpen();
    return io.OnObjectSignalled(&io) && io.IsOpen();
}

}  // namespace nvldata::testing
