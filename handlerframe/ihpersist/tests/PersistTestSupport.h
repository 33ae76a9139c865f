#pragma once
// A handler's data model with one record set, an input persistence driver on it, and raw
// access to the bytes of the persistence file it writes.
#include <Brantel/BTLChecksum.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/DataModel.h>
#include <PlexaroTesting/LogCapture.h>
#include <PlexaroTesting/TempInstallation.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HandlerFrame/InputHandlerPersist.h"

namespace persisttest {

using namespace nvlhand::ihpersist;
namespace fs = std::filesystem;
using plexaro::testing::LogCapture;

constexpr std::uint64_t kLayer = 1;

// The handler's private record blobs: its data version and the blob size at each version
// (none: no blob). The blob upgrade calls are kept in `blobCalls`, in order.
struct RecordBlobs {
    std::uint16_t version = 0;
    std::map<std::uint16_t, std::uint32_t> sizes;
    struct Call {
        std::string operation;  // "preflight" or "upgrade"
        std::string record;
        std::string bytes;  // the blob as the handler saw it
        std::uint32_t size;
        std::uint16_t current;
        std::uint16_t found;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> blobCalls;
    // Written over the start of each blob by the preflight call.
    std::string preflightStamp;
};

class TestHost : public IInputPersistHost {
public:
    TestHost(nvldata::CData& data, nvldata::CHandler& handler, RecordBlobs* blobs = nullptr)
        : m_data(data), m_handler(handler), m_blobs(blobs) {}
    const std::string& GetPersistHandlerName() const override { return m_handler.GetName(); }
    nvldata::CData& GetPersistDataModel() override { return m_data; }
    nvldata::CHandler& GetPersistDataHandler() override { return m_handler; }
    void OnPersistDataReallocated(const nvldata::CRecordSet&) override { ++reallocations; }
    int reallocations = 0;

    std::uint16_t GetCurrentPersistDataVersion(const nvldata::CRecordSet&) const override {
        return m_blobs != nullptr ? m_blobs->version : 0;
    }
    std::uint32_t GetRecordPersistDataSize(const nvldata::CRecordSet&,
                                           std::uint16_t version) const override {
        if (m_blobs == nullptr) return 0;
        auto it = m_blobs->sizes.find(version);
        return it != m_blobs->sizes.end() ? it->second : 0;
    }
    void PreflightRecordBlobUpdate(const nvldata::CRecordSet&, const std::string& record,
                                   unsigned char* blob, std::uint32_t size, std::uint16_t current,
                                   std::uint16_t found) override {
        Note("preflight", record, blob, size, current, found);
        const std::string& stamp = m_blobs->preflightStamp;
        if (blob != nullptr) std::memcpy(blob, stamp.data(), std::min<std::size_t>(size, stamp.size()));
    }
    void UpgradeRecordBlob(const nvldata::CRecordSet&, const std::string& record,
                           unsigned char* blob, std::uint32_t size, std::uint16_t current,
                           std::uint16_t found) override {
        Note("upgrade", record, blob, size, current, found);
    }

private:
    void Note(const char* operation, const std::string& record, const unsigned char* blob,
              std::uint32_t size, std::uint16_t current, std::uint16_t found) {
        const std::string bytes =
            blob != nullptr ? std::string(reinterpret_cast<const char*>(blob), size) : "<null>";
        m_blobs->blobCalls.push_back({operation, record, bytes, size, current, found});
    }

    nvldata::CData& m_data;
    nvldata::CHandler& m_handler;
    RecordBlobs* m_blobs;
};

// One process life of a handler: its model (handler "IN", record set "RS" with fields of the
// given storage sizes), the host and the driver, started and finalised.
struct HandlerLife {
    struct Field {
        std::string name;
        int storage;
    };
    HandlerLife(const std::vector<Field>& fields, const std::vector<std::string>& records,
                STableSettings settings = {}, std::uint32_t checksumTimeout = 0,
                bool dynamicRecords = false, bool frameworkRecords = false,
                RecordBlobs* blobs = nullptr)
        : data(true) {
        handler = &data.Handlers().Add("IN");
        handler->AllocateLayer("Output");
        handler->AllocateLayer("Input");
        host = std::make_unique<TestHost>(data, *handler, blobs);
        persist = std::make_unique<CInputHandlerPersist>(*host, settings.rowSizeStep,
                                                         settings.initialRows, settings.scaleFactor,
                                                         settings.scaleThresholdBytes / 1024);
        persist->SetChecksumTimeout(checksumTimeout);
        persist->StartPersistence(false);
        {
            nvldata::CScopedDataXact xact(data, nvldata::CDataXactInfo::type_ConfigChange);
            recordSet = &handler->RecordSets().Add("RS");
            recordSet->Properties().SetBool(nvldata::CRecordSet::prop_DynamicRecords,
                                            dynamicRecords, false);
            // Framework records: rows of records the model lacks wait for them, unrestored.
            recordSet->Properties().SetBool(nvldata::CRecordSet::prop_FrameworkRecords,
                                            frameworkRecords, false);
            for (const Field& f : fields) {
                nvldata::CFieldDef& def = recordSet->FieldDefs().Add(f.name);
                def.Properties().SetInt(nvldata::CFieldDef::prop_Utf8StorageSize, f.storage, true);
            }
            for (const std::string& r : records) recordSet->Records().Add(r);
        }
        persist->FinaliseInputHandlerPersistence();
    }
    ~HandlerLife() {
        persist.reset();
        data.Handlers().Remove("IN");
    }
    void Set(const std::string& record, const std::string& field, const std::string& value,
             nvldata::CValue::EOrigReprHint hint = nvldata::CValue::orh_ASCII) {
        nvldata::CScopedDataXact xact(data, nvldata::CDataXactInfo::type_DataUpdate);
        recordSet->Records().GetByName(record).GetField(field).SetValueString(kLayer, value, hint);
    }
    std::string Get(const std::string& record, const std::string& field) {
        nvldata::CRecord* r = recordSet->Records().FindByName(record);
        if (r == nullptr) return "<no record>";
        const nvldata::CField* f = r->GetFieldPtr(field, nvldata::CRecord::filter_All);
        if (f == nullptr) return "<no field>";
        return f->GetValue(kLayer).GetRawString();
    }
    CInputHandlerPersistTable& Table() { return *persist->GetTable(*recordSet); }

    nvldata::CData data;
    nvldata::CHandler* handler = nullptr;
    nvldata::CRecordSet* recordSet = nullptr;
    std::unique_ptr<TestHost> host;
    std::unique_ptr<CInputHandlerPersist> persist;
};

class PersistTest : public ::testing::Test {
protected:
    void SetUp() override { nvlconst::DestroyInstance(); }
    void TearDown() override { nvlconst::DestroyInstance(); }
    fs::path Dir() const { return fs::path(nvlconst::GetFileLocationCache()) / "IN"; }
    fs::path File() const { return Dir() / "RS.nvlpersist"; }
    std::vector<unsigned char> Bytes() const {
        std::ifstream in(File(), std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
    }
    void WriteBytes(const std::vector<unsigned char>& bytes) const {
        std::ofstream out(File(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    static std::uint32_t U32(const std::vector<unsigned char>& b, std::size_t at) {
        std::uint32_t v;
        std::memcpy(&v, b.data() + at, 4);
        return v;
    }
    static void Put32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) {
        std::memcpy(b.data() + at, &v, 4);
    }
    static std::uint32_t Sum(const std::vector<unsigned char>& b, std::size_t from,
                             std::size_t length) {
        std::uint32_t s = 0;
        btl::Checksum(b.data() + from, length, &s);
        return s;
    }
    bool Logged(const std::string& text) const {
        for (const auto& e : LogCapture::Entries())
            if (e.text.find(text) != std::string::npos) return true;
        return false;
    }

    plexaro::testing::TempInstallation inst;
    LogCapture log;
};

}  // namespace persisttest
