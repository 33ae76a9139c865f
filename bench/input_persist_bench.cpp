// Input persistence: field updates of 20-field records written through the data model into the
// mapped persistence file (delayed checksums, as a running handler has them), beside a raw
// baseline that copies the same bytes into a mapped file with memcpy.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <Brantel/BTLLogging.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/DataModel.h>
#include <PlexaroTesting/TempInstallation.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "HandlerFrame/InputHandlerPersist.h"

namespace {

using namespace nvlhand::ihpersist;
constexpr int kFields = 20;
constexpr int kRecords = 1000;
constexpr int kValueBytes = 8;

// A private installation root; the runtime constants are read again inside it.
struct TempHome {
    TempHome() { nvlconst::DestroyInstance(); }
    ~TempHome() { nvlconst::DestroyInstance(); }
    plexaro::testing::TempInstallation installation;
    const std::string path = installation.Root().string();
};

class Host : public IInputPersistHost {
public:
    Host(nvldata::CData& data, nvldata::CHandler& handler) : m_data(data), m_handler(handler) {}
    const std::string& GetPersistHandlerName() const override { return m_handler.GetName(); }
    nvldata::CData& GetPersistDataModel() override { return m_data; }
    nvldata::CHandler& GetPersistDataHandler() override { return m_handler; }

private:
    nvldata::CData& m_data;
    nvldata::CHandler& m_handler;
};

// Values that fit their columns, precomputed so the loop measures only the update path.
std::vector<std::string> Values() {
    std::vector<std::string> values;
    for (int i = 0; i < 64; ++i) {
        std::string v = std::to_string(100000 + i * 37);
        v.resize(kValueBytes, '0');
        values.push_back(v);
    }
    return values;
}

void BM_PersistedFieldUpdates(benchmark::State& state) {
    btl::InitializeLoggingDir("bench", false, "", true, true);
    btl::SetLoggingLevel(2);
    TempHome home;
    {
        nvldata::CData data(true);
        nvldata::CHandler& handler = data.Handlers().Add("BENCH");
        handler.AllocateLayer("Output");
        handler.AllocateLayer("Input");
        Host host(data, handler);
        // Argument 0: the same updates through the data model with no persistence attached.
        const bool persisted = state.range(0) != 0;
        auto persist = std::make_unique<CInputHandlerPersist>(host, 1024, 2, 2.0, 2500);
        persist->SetChecksumTimeout(100);
        if (persisted) persist->StartPersistence(false);
        nvldata::CRecordSet* rs = nullptr;
        std::vector<nvldata::CRecord*> records;
        std::vector<const nvldata::CFieldDef*> defs;
        {
            nvldata::CScopedDataXact xact(data, nvldata::CDataXactInfo::type_ConfigChange);
            rs = &handler.RecordSets().Add("RS");
            for (int f = 0; f < kFields; ++f) {
                nvldata::CFieldDef& def = rs->FieldDefs().Add("FIELD" + std::to_string(f));
                def.Properties().SetInt(nvldata::CFieldDef::prop_Utf8StorageSize, 16, true);
                defs.push_back(&def);
            }
            for (int r = 0; r < kRecords; ++r)
                records.push_back(&rs->Records().Add("REC" + std::to_string(r)));
        }
        if (persisted) persist->FinaliseInputHandlerPersistence();
        const std::vector<std::string> values = Values();
        std::size_t n = 0;
        for (auto _ : state) {
            nvldata::CRecord& record = *records[n % kRecords];
            nvldata::CScopedDataXact xact(data, nvldata::CDataXactInfo::type_DataUpdate);
            for (int f = 0; f < kFields; ++f)
                record.GetField(*defs[f]).SetValueString(1, values[(n + f) % values.size()],
                                                         nvldata::CValue::orh_ASCII);
            ++n;
            if (persisted && n % 1000 == 0)
                persist->DoTimerWork();  // the handler's timer: checksums
        }
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFields);
        state.counters["records/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                         benchmark::Counter::kIsRate);
        persist.reset();
        data.Handlers().Remove("BENCH");
    }
    btl::ShutdownLogging();
}
BENCHMARK(BM_PersistedFieldUpdates)->Arg(1)->Arg(0);

// The same bytes (20 columns of 29 bytes per record) copied straight into a mapped file.
void BM_RawMappedMemcpy(benchmark::State& state) {
    TempHome home;
    const std::size_t row = 1024;
    const std::size_t size = row * (kRecords + 1);
    const std::string file = home.path + "/raw";
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0 || ::posix_fallocate(fd, 0, static_cast<off_t>(size)) != 0) std::abort();
    auto* base = static_cast<unsigned char*>(
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    const std::vector<std::string> values = Values();
    std::size_t n = 0;
    for (auto _ : state) {
        unsigned char* r = base + row * (1 + n % kRecords);
        for (int f = 0; f < kFields; ++f) {
            unsigned char* col = r + 16 + f * 29;
            const std::string& v = values[(n + f) % values.size()];
            std::memcpy(col, v.data(), v.size());
            std::memset(col + v.size(), 0, 29 - v.size());
        }
        benchmark::ClobberMemory();
        ++n;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFields);
    ::munmap(base, size);
    ::close(fd);
}
BENCHMARK(BM_RawMappedMemcpy);

}  // namespace

BENCHMARK_MAIN();
