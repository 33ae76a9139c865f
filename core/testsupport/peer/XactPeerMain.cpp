// A handler-like peer for the data pipeline tests: joins a router over a local channel and
// plays the source or a replica of CSourceModel's handler.
//
//   core_xact_peer source  <address> <id> <recipients> <secret recipients> <rounds> <dump> <log>
//   core_xact_peer replica <address> <id> <dump> <golden> <log>
//
// Lists are comma-separated handler IDs. <dump> receives the model's canonical text at the end
// (the source also writes <dump>.open, without the record sets that only secret recipients get),
// <golden> the hex bytes of the golden message as delivered, <log> a folder for a process log
// with protocol logging on ("-": no log). Exit codes: 0 done, 2 no link, 3 a transaction failed
// to apply, 4 the link closed or time ran out first, 1 bad arguments.

#include <PlexaroCoreTesting/ModelReplica.h>
#include <PlexaroCoreTesting/TestKernelRouter.h>
#include <PlexaroCoreTesting/XactPipeline.h>

#include <Brantel/BTLLogging.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace nvldata;
using namespace nvldata::testing;

constexpr std::uint32_t c_connectTimeout_ms = 20000;
constexpr auto c_runTimeout = std::chrono::seconds(90);

std::vector<std::int32_t> ParseIds(const std::string& text) {
    std::vector<std::int32_t> ids;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty()) ids.push_back(std::stoi(item));
    return ids;
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

void StartLog(const std::string& folder, const char* app) {
    if (folder == "-") return;
    btl::InitializeLoggingDir(app, false, folder.c_str(), false, false);
    btl::SetProtoLogging(true);
}

class CSourceSink : public IHandlerDataSink {
public:
    void OnWriteMsg() override {}
    void OnPeerDisconnected(std::int32_t) override {}
    void OnClosed() override { closed = true; }
    void OnHandlerReady(std::int32_t, bool) override {}
    void OnSend(std::int32_t, CDataXactInfo::EXactType, const CDataXact&, std::uint32_t) override {}
    bool closed = false;
};

bool WriteQueueEmpty(btl::BTLIpcMsgDriverEx& driver) {
    btl::BTLIpcMsgDriverExMetrics metrics{};
    driver.GetMetrics(metrics);
    return metrics.nWriteQueueSize == 0;
}

int RunSource(const std::string& address, std::int32_t id, const std::vector<std::int32_t>& to,
              const std::vector<std::int32_t>& secret, std::uint64_t rounds,
              const std::string& dump) {
    std::unique_ptr<btl::IBTLIpcIO> io = ConnectLx(address, c_connectTimeout_ms);
    if (!io) return 2;
    CSourceModel model(id, secret);
    CSourceSink sink;
    CHandlerDataCodec codec(io.get(), &sink);
    codec.GetDriver().WriteMsg(CHelloMsg(id));
    // The tear-off example of the routing frame: "A", a tear-off for 9 holding "B", "C".
    codec.GetDriver().WriteMsg(CRawBodyMsg(
        c_goldenMsgId, {0x82, 0x89, 0x8C, 0x41, 0x81, 0x89, 0x42, 0x83, 0x80, 0x43, 0x89}));
    const CRecipients recipients{to.data(), to.size()};
    CDataXact xact;
    CDataXact schema;
    model.BuildImage(xact);
    codec.Send(recipients, CDataXactInfo::type_DataImage, xact, NowMicros());
    for (std::uint64_t round = 0; round < rounds && !sink.closed; ++round) {
        bool schemaWritten = false;
        model.Change(round, &schema, schemaWritten);
        if (schemaWritten)
            codec.Send(recipients, CDataXactInfo::type_DataUpdate, schema, NowMicros());
        CDataXactInfo::EXactType type = CDataXactInfo::type_DataUpdate;
        while (model.NextUpdate(xact, type)) codec.Send(recipients, type, xact, NowMicros());
        PumpIo(*io, 0);
    }
    for (std::int32_t recipient : to) codec.HandlerReady(recipient, true);
    const auto deadline = std::chrono::steady_clock::now() + c_runTimeout;
    while (!sink.closed && !WriteQueueEmpty(codec.GetDriver()) &&
           std::chrono::steady_clock::now() < deadline)
        PumpIo(*io, 100);
    WriteText(dump, DumpModel(model.Data()));
    WriteText(dump + ".open", DumpModel(model.Data(), {CSourceModel::c_secretName}));
    std::printf("source: %llu fields written\n",
                static_cast<unsigned long long>(model.GetFieldsWritten()));
    return sink.closed ? 4 : 0;
}

int RunReplica(const std::string& address, std::int32_t id, const std::string& dump,
               const std::string& golden) {
    std::unique_ptr<btl::IBTLIpcIO> io = ConnectLx(address, c_connectTimeout_ms);
    if (!io) return 2;
    CReplicaEndpoint endpoint(io.get());
    endpoint.Codec().GetDriver().WriteMsg(CHelloMsg(id));
    const auto deadline = std::chrono::steady_clock::now() + c_runTimeout;
    while (!endpoint.IsDone() && !endpoint.IsClosed() &&
           std::chrono::steady_clock::now() < deadline)
        PumpIo(*io, 100);
    WriteText(dump, DumpModel(endpoint.Data()));
    WriteText(golden, HexBytes(endpoint.GetGoldenBody()));
    std::printf("replica %d: %llu transactions, %llu fields applied, %llu drained\n", id,
                static_cast<unsigned long long>(endpoint.GetTransactions()),
                static_cast<unsigned long long>(endpoint.GetFieldsApplied()),
                static_cast<unsigned long long>(endpoint.GetFieldsDrained()));
    if (!endpoint.GetFailure().empty()) {
        std::fprintf(stderr, "replica %d: %s\n", id, endpoint.GetFailure().c_str());
        return 3;
    }
    return endpoint.IsDone() ? 0 : 4;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 8 && args[0] == "source") {
            StartLog(args[7], "XactSource");
            return RunSource(args[1], std::stoi(args[2]), ParseIds(args[3]), ParseIds(args[4]),
                             std::stoull(args[5]), args[6]);
        }
        if (args.size() == 6 && args[0] == "replica") {
            StartLog(args[5], ("XactReplica" + args[2]).c_str());
            return RunReplica(args[1], std::stoi(args[2]), args[3], args[4]);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "core_xact_peer: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: core_xact_peer source|replica ...\n");
    return 1;
}
