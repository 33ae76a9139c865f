#pragma once

// What the audit tests share: a bounded event-loop pump, an audit client built on the
// handler framework's audit connector, and a reader of "Audit.aff" that deciphers its records
// with a given key.

#include <Brantel/BTLBinaryCrypto.h>
#include <Brantel/BTLBinaryStream.h>
#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLIpcAddress.h>
#include <Brantel/BTLWaitableTimer.h>
#include <HandlerFrame/AuditClient.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroCore/AuditDataStore.h>
#include <PlexaroTesting/TempInstallation.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ConfigAudit/AuditBinaryWriter.h"
#include "ConfigAudit/AuditCipherKey.h"
#include "PlexaroTesting/RunUntil.h"

namespace audittest {

using ::RunUntil;

using namespace std::chrono_literals;

// Polls `done` every 10 ms for at most `timeout`.
inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

inline btl::SYSTEMTIME Time(uint16_t year, uint16_t month, uint16_t day, uint16_t hour,
                            uint16_t minute, uint16_t second, uint16_t ms) {
    return btl::SYSTEMTIME{year, month, 0, day, hour, minute, second, ms};
}

// An audit client as a handler runs it: the framework's audit connector on the audit address.
class AuditClient {
public:
    AuditClient()
        : m_connector(std::make_unique<nvlaudit::CAuditConnector>(
              "Audit", &m_em, Address(), nvlaudit::CAuditClientEndpoint::InitParams{}, nullptr,
              100)) {}

    static btl::BTLIpcAddress Address() {
        btl::BTLIpcAddress address;
        btl::BTLIpcAddress::ParseProtocolAddress(nvlconst::GetAuditServerClientIPC(), address,
                                                 true);
        return address;
    }

    // Connects, retrying every 100 ms while nobody listens.
    bool Connect(std::chrono::milliseconds timeout = 20s) {
        return RunUntil(
            m_em,
            [&] {
                m_connector->Connect(false);
                return m_connector->IsConnected();
            },
            timeout);
    }

    nvlaudit::CAuditClientEndpoint& Endpoint() { return *m_connector->Endpoint(); }

    // One identified command, as a handler audits it.
    void SendCommand(uint64_t control, uint64_t command, const btl::SYSTEMTIME& time,
                     const std::vector<std::string>& values, const std::string& user = "",
                     const std::string& handler = "Out") {
        nvlaudit::CAuditCommandLog* log =
            Endpoint().CreateAuditCommandLog(CAuditChangeTypes::HandlerCommand, user, &time);
        log->SetCommandId(control, command, {});
        log->AddCommandTarget(handler, "", "");
        for (const std::string& value : values) log->AddCommandParameter("", value);
        Endpoint().CloseChangeLog();
        Pump();
    }

    // Lets the event loop run a little (writes go out at once; this drains replies).
    void Pump(std::chrono::milliseconds time = 20ms) {
        const auto until = std::chrono::steady_clock::now() + time;
        RunUntil(m_em, [&] { return std::chrono::steady_clock::now() >= until; });
    }

    void Disconnect() { m_connector.reset(); }

private:
    btl::BTLEventManager m_em;
    std::unique_ptr<nvlaudit::CAuditConnector> m_connector;
};

// "Audit.aff" read back with a key.
struct AuditRecord {
    auditsrv::CAuditBinaryDataTypes::SHeader header;
    std::vector<unsigned char> body;   // as stored (enciphered)
    std::vector<unsigned char> clear;  // deciphered, marker block included
};

struct AuditFile {
    std::size_t size = 0;
    auditsrv::CAuditBinaryDataTypes::SFileHeader header;
    std::vector<AuditRecord> records;
};

inline AuditFile ReadAuditFile(const std::filesystem::path& path,
                               const auditsrv::AuditCipherKey& key) {
    using Types = auditsrv::CAuditBinaryDataTypes;
    const std::string bytes = plexaro::testing::ReadFile(path);
    AuditFile file;
    file.size = bytes.size();
    if (bytes.size() < Types::c_fileHeaderLength) return file;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    file.header = Types::UnpackFile(data);
    std::size_t at = Types::c_fileHeaderLength;
    while (at + Types::c_headerLength <= bytes.size()) {
        AuditRecord record;
        record.header = Types::Unpack(data + at);
        at += Types::c_headerLength;
        if (record.header.dataLength > bytes.size() - at) break;
        record.body.assign(data + at, data + at + record.header.dataLength);
        at += record.header.dataLength;
        record.clear = record.body;
        for (std::size_t block = 0; block + 8 <= record.clear.size(); block += 8)
            btl::XteaDecipherBlock(record.clear.data() + block, key.data());
        file.records.push_back(std::move(record));
    }
    return file;
}

// The event of a deciphered record (after its marker block).
inline std::unique_ptr<nvlaudit::CAuditDataStore> DecodeRecord(const AuditRecord& record) {
    auto store = std::make_unique<nvlaudit::CAuditDataStore>();
    btl::BTLBinaryMemoryReader reader(record.clear.data() + 8, record.clear.size() - 8);
    btl::BTLBinaryInStream in(&reader);
    store->Stream(in);
    return store;
}

// The bytes of a store's binary stream.
inline std::vector<unsigned char> StreamBytes(const nvlaudit::CAuditDataStore& store) {
    btl::BTLBinaryMemoryWriter bytes;
    btl::BTLBinaryOutStream out(&bytes);
    store.Stream(out);
    return std::vector<unsigned char>(bytes.GetData(), bytes.GetData() + bytes.GetSize());
}

inline std::filesystem::path AuditsFolder() {
    return std::filesystem::path(nvlconst::GetFileLocationAudits());
}

}  // namespace audittest
