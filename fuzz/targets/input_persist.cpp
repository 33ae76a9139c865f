// The input persistence file as a handler finds it on disk at start: a damaged or hostile file
// must be purged or repaired row by row, never read outside itself. The first byte of the input
// chooses the handler (bit 0: dynamic records, bit 1: framework records, bit 2: dynamic fields,
// bit 3: checksums on the timer, bits 4-5: the handler's private data version, which sizes its
// blobs and makes older files go through the blob upgrade); the rest is the file. The handler
// opens it through its persistence driver, loads every row, stores one value and closes it,
// in an installation root of its own.

#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/DataModel.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "FuzzTarget.h"
#include "HandlerFrame/InputHandlerPersist.h"

namespace {

namespace fs = std::filesystem;
using namespace nvlhand::ihpersist;

// A fresh installation root for one input: the persistence folder lies below it, and the
// archives of purged files with it. The previous values of the variables come back after.
class PrivateRoot {
public:
    PrivateRoot() {
        // In memory where the system has such a folder: the driver syncs the file after its
        // changes, which on a disk costs the fuzzer most of its time.
        const fs::path temp = fs::is_directory("/dev/shm") ? fs::path("/dev/shm")
                                                            : fs::temp_directory_path();
        std::string pattern = (temp / "plexaro-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        m_root = pattern;
        fs::create_directories(m_root / "bin");
        fs::create_directories(m_root / "registry");
        const std::string values[3] = {m_root.string(), (m_root / "registry").string(),
                                       (m_root / "run").string()};
        for (int i = 0; i < 3; ++i) {
            if (const char* old = std::getenv(kVariables[i])) m_saved[i] = old;
            m_had[i] = std::getenv(kVariables[i]) != nullptr;
            setenv(kVariables[i], values[i].c_str(), 1);
        }
        nvlconst::DestroyInstance();
    }
    ~PrivateRoot() {
        for (int i = 0; i < 3; ++i) {
            if (m_had[i])
                setenv(kVariables[i], m_saved[i].c_str(), 1);
            else
                unsetenv(kVariables[i]);
        }
        nvlconst::DestroyInstance();
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    PrivateRoot(const PrivateRoot&) = delete;
    PrivateRoot& operator=(const PrivateRoot&) = delete;

private:
    static constexpr const char* kVariables[3] = {"PLEXARO_HOME", "PLEXARO_REGISTRY",
                                                  "PLEXARO_RUN"};
    fs::path m_root;
    std::string m_saved[3];
    bool m_had[3] = {false, false, false};
};

class Host : public IInputPersistHost {
public:
    Host(nvldata::CData& data, nvldata::CHandler& handler, std::uint16_t version)
        : m_data(data), m_handler(handler), m_version(version) {}
    const std::string& GetPersistHandlerName() const override { return m_handler.GetName(); }
    nvldata::CData& GetPersistDataModel() override { return m_data; }
    nvldata::CHandler& GetPersistDataHandler() override { return m_handler; }
    std::uint16_t GetCurrentPersistDataVersion(const nvldata::CRecordSet&) const override {
        return m_version;
    }
    std::uint32_t GetRecordPersistDataSize(const nvldata::CRecordSet&,
                                           std::uint16_t version) const override {
        return 4u * version;
    }
    std::uint32_t GetFieldDefPersistDataSize(const nvldata::CRecordSet&,
                                             std::uint16_t version) const override {
        return version >= 2 ? 4u : 0u;
    }
    std::uint32_t GetFieldPersistDataSize(const nvldata::CRecordSet&,
                                          std::uint16_t version) const override {
        return version == 3 ? 2u : 0u;
    }

private:
    nvldata::CData& m_data;
    nvldata::CHandler& m_handler;
    std::uint16_t m_version;
};

}  // namespace

PLEXARO_FUZZ_TARGET(input_persist) {
    plexaro::fuzz::QuietLogging();
    plexaro::fuzz::Input input(data, size);
    const std::uint8_t options = input.Byte();
    const std::string_view file = input.Rest();

    PrivateRoot root;
    nvldata::CData model(true);
    nvldata::CHandler& handler = model.Handlers().Add("IN");
    handler.AllocateLayer("Output");
    handler.AllocateLayer("Input");
    Host host(model, handler, static_cast<std::uint16_t>((options >> 4) & 3));
    {
        auto persist = std::make_unique<CInputHandlerPersist>(host, 256, 2, 2.0, 2500);
        persist->SetChecksumTimeout((options & 8) != 0 ? 100 : 0);
        persist->StartPersistence(false);
        {
            // The file is in place before the record set's table opens it.
            const fs::path folder = persist->GetPersistenceDirectory();
            std::error_code ec;
            fs::create_directories(folder, ec);
            std::ofstream out(folder / "RS.nvlpersist", std::ios::binary | std::ios::trunc);
            out.write(file.data(), static_cast<std::streamsize>(file.size()));
        }
        nvldata::CRecordSet* recordSet = nullptr;
        {
            nvldata::CScopedDataXact xact(model, nvldata::CDataXactInfo::type_ConfigChange);
            recordSet = &handler.RecordSets().Add("RS");
            recordSet->Properties().SetBool(nvldata::CRecordSet::prop_DynamicRecords,
                                            (options & 1) != 0, false);
            recordSet->Properties().SetBool(nvldata::CRecordSet::prop_FrameworkRecords,
                                            (options & 2) != 0, false);
            recordSet->Properties().SetBool(nvldata::CRecordSet::prop_DynamicFields,
                                            (options & 4) != 0, false);
            for (const auto& [name, storage] : {std::pair<const char*, int>{"BID", 10},
                                               {"NAME", 8}, {"ASK_SIZE", 4}}) {
                recordSet->FieldDefs().Add(name).Properties().SetInt(
                    nvldata::CFieldDef::prop_Utf8StorageSize, storage, true);
            }
            // The file opens with the first record and may bring the others back already.
            for (const char* name : {"R1", "R2", "R3"})
                if (recordSet->Records().FindByName(name) == nullptr)
                    recordSet->Records().Add(name);
        }
        persist->FinaliseInputHandlerPersistence();

        // Every row as loaded, and every blob the handler would look at.
        if (CInputHandlerPersistTable* table = persist->GetTable(*recordSet)) {
            recordSet->Records().ForEachItem([&](nvldata::CRecord& record) {
                table->GetRecordBlob(record);
                recordSet->FieldDefs().ForEachItem([&](const nvldata::CFieldDef& def) {
                    table->ReadFieldValue(record, def);
                    table->GetFieldBlob(record, def);
                });
            });
        }
        {
            nvldata::CScopedDataXact xact(model, nvldata::CDataXactInfo::type_DataUpdate);
            if (nvldata::CRecord* record = recordSet->Records().FindByName("R1"))
                record->GetField("NAME").SetValueString(1, "a value longer than eight",
                                                        nvldata::CValue::orh_ASCII);
        }
        persist->DoTimerWork();
    }
    model.Handlers().Remove("IN");
    return 0;
}
