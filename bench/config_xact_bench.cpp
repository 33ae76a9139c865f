// Configuration transactions carrying a whole configuration image: 20 handlers x 50 record
// sets, each with 30 fields and 1,000 records (1 M records, about 2.1 M operations).
//
//   BM_ConfigXactRecord    recording the image with the CConfigXact calls: operations/s
//   BM_ConfigXactStream    writing it to memory: operations/s and bytes/s
//   BM_ConfigXactRead      reading it back from memory: operations/s
//   BM_ConfigXactReplay    replaying it onto a counting applier: operations/s
//   BM_MemcpyBaseline      copying the same bytes in memory (raw baseline of stream and read)
//   BM_ConfigPublishProcesses  a provider (this process) publishes the image over "lx:" to a
//                          consumer process, which reads it and replays it onto a counting
//                          applier; operations/s from the publish call to the consumer's report
//   BM_RawDriverProcesses  the same bytes as one raw message through the framed driver alone,
//                          read into a byte buffer by the other process (raw transport baseline)

#include <PlexaroCore/ConfigMsgs.h>
#include <PlexaroCore/ConfigSubscriptionCodecs.h>
#include <PlexaroCoreTesting/ConfigLinkHarness.h>
#include <PlexaroCoreTesting/XactPipeline.h>

#include <Brantel/BTLBinaryStream.h>

#include <benchmark/benchmark.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace {

using namespace nvlcfg;
using nvldata::testing::CRawBodyMsg;

constexpr int c_handlers = 20;
constexpr int c_recordSets = 50;
constexpr int c_fields = 30;
constexpr int c_records = 1000;

void BuildImage(CConfigXact& xact) {
    char name[32];
    for (int h = 0; h < c_handlers; ++h) {
        std::snprintf(name, sizeof name, "Handler%02d", h);
        xact.BeginAdd(Handler, name);
        xact.EditProperty(3u, "TcpIn");
        xact.EditProperty(5u, std::int32_t{h + 1});
        for (int rs = 0; rs < c_recordSets; ++rs) {
            std::snprintf(name, sizeof name, "RecordSet%02d", rs);
            xact.BeginAdd(RecordSet, name);
            xact.EditProperty(2u, false);
            for (int f = 0; f < c_fields; ++f) {
                std::snprintf(name, sizeof name, "FIELD%02d", f);
                xact.BeginAdd(Field, name);
                xact.EditProperty(1u, std::int32_t{16});
                xact.EndEdit(Field);
            }
            for (int r = 0; r < c_records; ++r) {
                std::snprintf(name, sizeof name, "REC%05d=", r);
                xact.BeginAdd(Record, name);
                xact.EndEdit(Record);
            }
            xact.EndEdit(RecordSet);
        }
        xact.EndEdit(Handler);
    }
}

class CCountingApplier : public IConfigXactApply {
public:
    std::uint64_t operations = 0;
    void OnXactBegin() override {}
    void OnXactEnd() override {}
    void OnBeginAdd(Entity, const std::string&) override { ++operations; }
    void OnBeginEdit(Entity, const std::string&) override { ++operations; }
    void OnEndEdit() override { ++operations; }
    void OnEditProperty(unsigned int, const std::vector<std::int32_t>&) override { ++operations; }
    void OnEditProperty(unsigned int, const std::string&) override { ++operations; }
    void OnEditProperty(unsigned int, bool) override { ++operations; }
    void OnEditProperty(unsigned int, std::int32_t) override { ++operations; }
    void OnEditPropertyNull(unsigned int) override { ++operations; }
    void OnRemove(Entity, const std::string&) override { ++operations; }
};

const CConfigXact& Image() {
    static CConfigXact image;
    static const bool built = (BuildImage(image), true);
    (void)built;
    return image;
}

const std::vector<unsigned char>& ImageBytes() {
    static const std::vector<unsigned char> bytes = [] {
        btl::BTLBinaryMemoryWriter memory;
        btl::BTLBinaryOutStream out(&memory);
        Image().Stream(out);
        return memory.CopyBuffer();
    }();
    return bytes;
}

void SetOps(benchmark::State& state, std::uint64_t operationsPerIteration) {
    state.counters["ops/s"] = benchmark::Counter(
        static_cast<double>(operationsPerIteration) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}

void BM_ConfigXactRecord(benchmark::State& state) {
    std::uint64_t ops = 0;
    for (auto _ : state) {
        CConfigXact xact;
        BuildImage(xact);
        ops = xact.GetOperationCount();
        benchmark::DoNotOptimize(ops);
    }
    SetOps(state, ops);
}
BENCHMARK(BM_ConfigXactRecord)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ConfigXactStream(benchmark::State& state) {
    const CConfigXact& image = Image();
    btl::BTLBinaryMemoryWriter memory(ImageBytes().size());
    for (auto _ : state) {
        memory.ClearBuffer();
        btl::BTLBinaryOutStream out(&memory);
        image.Stream(out);
        benchmark::DoNotOptimize(memory.GetSize());
    }
    SetOps(state, image.GetOperationCount());
    state.SetBytesProcessed(static_cast<std::int64_t>(ImageBytes().size()) * state.iterations());
}
BENCHMARK(BM_ConfigXactStream)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ConfigXactRead(benchmark::State& state) {
    const std::vector<unsigned char>& bytes = ImageBytes();
    std::uint64_t ops = 0;
    for (auto _ : state) {
        CConfigXact xact;
        btl::BTLBinaryMemoryReader memory(bytes.data(), bytes.size());
        btl::BTLBinaryInStream in(&memory);
        xact.Stream(in);
        ops = xact.GetOperationCount();
    }
    SetOps(state, ops);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes.size()) * state.iterations());
}
BENCHMARK(BM_ConfigXactRead)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ConfigXactReplay(benchmark::State& state) {
    const CConfigXact& image = Image();
    for (auto _ : state) {
        CCountingApplier counter;
        image.Apply(&counter);
        benchmark::DoNotOptimize(counter.operations);
    }
    SetOps(state, image.GetOperationCount());
}
BENCHMARK(BM_ConfigXactReplay)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MemcpyBaseline(benchmark::State& state) {
    const std::vector<unsigned char>& bytes = ImageBytes();
    std::vector<unsigned char> copy(bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
    }
    SetOps(state, Image().GetOperationCount());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes.size()) * state.iterations());
}
BENCHMARK(BM_MemcpyBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);

// A private run folder for the local channels.
struct RunFolder {
    RunFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "plexaro-cfgbench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path = pattern;
        setenv("PLEXARO_RUN", (path / "run").c_str(), 1);
    }
    ~RunFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

pid_t StartChild(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    int rc = 1;
    std::thread worker([&] { rc = body(); });
    worker.join();
    _exit(rc);
}

// The consumer process: subscribes, reads the image and replays it, reports the count.
int RunConsumer(const std::string& address, int report) {
    std::unique_ptr<btl::IBTLIpcIO> io = nvldata::testing::ConnectLx(address, 10000);
    if (!io) return 2;
    struct Sink : IConfigConsumerSink {
        void OnVersionIncorrect(std::uint16_t) override {}
        void OnPublish(PublishType, const CConfigXact& xact,
                       std::unique_ptr<CImageNotificationList>&) override {
            xact.Apply(&counter);
            done = true;
        }
        void OnClosed() override { closed = true; }
        CCountingApplier counter;
        bool done = false;
        bool closed = false;
    } sink;
    CConfigConsumerCodec codec(io.get(), &sink);
    codec.Subscribe(SubscrKernel, "bench");
    testing::PumpUntil(
        *io, [&] { return sink.done || sink.closed; }, 120000);
    const std::uint64_t ops = sink.counter.operations;
    return write(report, &ops, sizeof ops) == sizeof ops ? 0 : 5;
}

// The raw side: reads one message's body into a buffer and reports its size.
int RunRawReader(const std::string& address, int report) {
    std::unique_ptr<btl::IBTLIpcIO> io = nvldata::testing::ConnectLx(address, 10000);
    if (!io) return 2;
    struct Sink : btl::IBTLIpcMsgDriverExSink {
        void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t id,
                                std::uint32_t) override {
            CRawBodyMsg body(id, {});
            driver->ReadMsg(&body);
            size = body.GetBody().size();
            done = true;
        }
        void OnIpcDriverClose(btl::BTLIpcMsgDriverEx*) override { closed = true; }
        std::uint64_t size = 0;
        bool done = false;
        bool closed = false;
    } sink;
    btl::BTLIpcMsgDriverEx driver(io.get(), btl::eWriteImmediate, &sink, 16);
    driver.WriteMsg(CRawBodyMsg(1, {1}));  // ready
    testing::PumpUntil(
        *io, [&] { return sink.done || sink.closed; }, 120000);
    return write(report, &sink.size, sizeof sink.size) == sizeof sink.size ? 0 : 5;
}

// Pumps the link until the child has written its report.
bool AwaitReport(btl::IBTLIpcIO& io, int report, std::uint64_t& value) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{report, POLLIN, 0};
        if (poll(&p, 1, 0) == 1) return read(report, &value, sizeof value) == sizeof value;
        nvldata::testing::PumpIo(io, 1);
    }
    return false;
}

template <class Child, class Serve>
void RunPair(benchmark::State& state, const char* name, Child child, Serve serve) {
    RunFolder folder;
    const std::string address = std::string("lx:localhost:") + name;
    testing::CTestListener listener(address);
    if (!listener.IsListening()) {
        state.SkipWithError("cannot listen");
        return;
    }
    int report[2];
    if (pipe(report) != 0) std::abort();
    const pid_t pid = StartChild([&] {
        close(report[0]);
        return child(address, report[1]);
    });
    close(report[1]);
    std::unique_ptr<btl::IBTLIpcIO> io = listener.Accept(10000);
    if (!io) {
        state.SkipWithError("the other process did not connect");
    } else {
        serve(*io, report[0]);
    }
    close(report[0]);
    if (io) io->Close();
    int status = 0;
    waitpid(pid, &status, 0);
}

void BM_ConfigPublishProcesses(benchmark::State& state) {
    const CConfigXact& image = Image();
    for (auto _ : state) {
        RunPair(state, "cfgpublish", RunConsumer, [&](btl::IBTLIpcIO& io, int report) {
            struct Sink : IConfigProviderSink {
                void OnSubscribe(SubscrType, const std::string&) override { subscribed = true; }
                void OnUnsubscribe(SubscrType, const std::string&) override {}
                void OnClosed() override {}
                bool subscribed = false;
            } sink;
            CConfigProviderCodec codec(&io, &sink);
            testing::PumpUntil(
                io, [&] { return sink.subscribed; }, 10000);
            const auto start = std::chrono::steady_clock::now();
            codec.Publish(PublishImage, image, nullptr);
            std::uint64_t replayed = 0;
            if (!AwaitReport(io, report, replayed) || replayed != image.GetOperationCount()) {
                state.SkipWithError("the consumer did not replay the whole image");
            }
            state.SetIterationTime(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        });
    }
    SetOps(state, image.GetOperationCount());
    state.SetBytesProcessed(static_cast<std::int64_t>(ImageBytes().size()) * state.iterations());
}
BENCHMARK(BM_ConfigPublishProcesses)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

void BM_RawDriverProcesses(benchmark::State& state) {
    // The publish body of the image, as one raw message.
    std::vector<unsigned char> body;
    {
        btl::BTLBinaryMemoryWriter memory;
        btl::BTLBinaryOutStream out(&memory);
        cfgmsg::CPublishMsg publish;
        publish.xact.Borrow(&Image());
        publish.Stream(out);
        body = memory.CopyBuffer();
    }
    const CRawBodyMsg message(cfgmsg::CPublishMsg::c_msgId, body);
    for (auto _ : state) {
        RunPair(state, "cfgraw", RunRawReader, [&](btl::IBTLIpcIO& io, int report) {
            struct Sink : btl::IBTLIpcMsgDriverExSink {
                void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx*, std::uint32_t,
                                        std::uint32_t) override {
                    ready = true;
                }
                void OnIpcDriverClose(btl::BTLIpcMsgDriverEx*) override {}
                bool ready = false;
            } sink;
            btl::BTLIpcMsgDriverEx driver(&io, btl::eWriteImmediate, &sink, 16);
            testing::PumpUntil(
                io, [&] { return sink.ready; }, 10000);
            const auto start = std::chrono::steady_clock::now();
            driver.WriteMsg(message);
            std::uint64_t size = 0;
            if (!AwaitReport(io, report, size) || size != body.size()) {
                state.SkipWithError("the reader did not get the whole body");
            }
            state.SetIterationTime(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        });
    }
    SetOps(state, Image().GetOperationCount());
    state.SetBytesProcessed(static_cast<std::int64_t>(body.size()) * state.iterations());
}
BENCHMARK(BM_RawDriverProcesses)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
