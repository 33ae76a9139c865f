#pragma once

// Messages and sinks shared by the driver tests.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Brantel/BTLLogging.h"

#include "Brantel/BTLIpcMsgDriverEx.h"
#include "Brantel/BTLPersist.h"

namespace drivertest {

using Bytes = std::vector<unsigned char>;

inline Bytes Pattern(size_t count, unsigned seed = 1) {
    Bytes bytes(count);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<unsigned char>(x >> 16);
    }
    return bytes;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

inline Bytes Signature() {
    const std::string text = "BTLIpcMsgDriverEx Version 1.0";
    return Bytes(text.begin(), text.end());
}

// Collects the log entries written while it lives (logging without a file, debug level).
class LogCapture {
public:
    LogCapture() {
        btl::InitializeLoggingDir("DriverTest", false, "", false, true);
        btl::SetLoggingLevel(btl::LOG_LEVEL_DEBUG);
        Lines().clear();
        m_slot = btl::kNewLoggingSlot;
        btl::SetLoggingProc(&Collect, m_slot);
    }
    ~LogCapture() {
        btl::SetLoggingProc(nullptr, m_slot);
        btl::ShutdownLogging();
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Entries of `level` so far, their texts only.
    std::vector<std::string> At(int level) const {
        std::lock_guard<std::mutex> lock(Mutex());
        std::vector<std::string> texts;
        for (const auto& [entryLevel, text] : Lines()) {
            if (entryLevel == level) texts.push_back(text);
        }
        return texts;
    }

private:
    static void Collect(int level, int64_t, const char* text) {
        std::lock_guard<std::mutex> lock(Mutex());
        Lines().emplace_back(level, text);
    }
    static std::vector<std::pair<int, std::string>>& Lines() {
        static std::vector<std::pair<int, std::string>> lines;
        return lines;
    }
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    uint64_t m_slot;
};

// A message whose body is raw bytes. Reading takes `readSize` bytes (set by the sink from the
// frame's body length, or less to read part of a body).
class RawMsg : public btl::IBTLIpcMsg {
public:
    RawMsg() = default;
    RawMsg(uint32_t id, Bytes body) : m_id(id), body(std::move(body)) {}

    uint32_t GetMsgId() const override { return m_id; }
    void Stream(btl::IBTLOutStream& out) const override {
        ++streamedOut;
        if (throwOnPass != 0 && streamedOut == throwOnPass) {
            out.WriteBytes(body.data(), body.size() / 2);
            throw btl::BTLIPCException();
        }
        out.WriteBytes(body.data(), body.size());
        if (growOnSecondPass && streamedOut == 2) out.WriteUChar(0);
    }
    void Stream(btl::IBTLInStream& in) override {
        Bytes read(readSize);
        in.ReadBytes(read.data(), read.size());
        body = std::move(read);
    }

    uint32_t m_id = 0;
    Bytes body;
    size_t readSize = 0;
    mutable int streamedOut = 0;
    int throwOnPass = 0;            // throw during this out-pass (1: measure, 2: write)
    bool growOnSecondPass = false;  // writes one byte more when streamed the second time
};

struct Received {
    uint32_t id;
    uint32_t length;
    Bytes body;
    bool operator==(const Received&) const = default;
};

// Records everything a driver reports; reads each body whole unless told otherwise.
class RecordingSink : public btl::IBTLIpcMsgDriverExSink {
public:
    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, uint32_t msgId,
                            uint32_t bodyLength) override {
        if (onRead) {
            onRead(driver, msgId, bodyLength);
            return;
        }
        RawMsg message;
        message.readSize = readPart < bodyLength ? readPart : bodyLength;
        if (ignoreId != 0 && msgId == ignoreId) {
            received.push_back({msgId, bodyLength, {}});
            return;
        }
        driver->ReadMsg(&message);
        received.push_back({msgId, bodyLength, message.body});
    }
    void OnIpcDriverWriteMsg(btl::BTLIpcMsgDriverEx* driver) override {
        ++writeCalls;
        if (onWrite) onWrite(driver);
    }
    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx*) override { ++closes; }
    void OnIpcDriverPingReply(btl::BTLIpcMsgDriverEx*, uint32_t value) override {
        pings.push_back(value);
    }
    void OnIpcDriverPartnerQueueSize(btl::BTLIpcMsgDriverEx*, uint32_t bytes) override {
        partnerSizes.push_back(bytes);
    }

    std::vector<Received> received;
    std::vector<uint32_t> pings;
    std::vector<uint32_t> partnerSizes;
    int closes = 0;
    int writeCalls = 0;
    size_t readPart = SIZE_MAX;
    uint32_t ignoreId = 0;
    std::function<void(btl::BTLIpcMsgDriverEx*, uint32_t, uint32_t)> onRead;
    std::function<void(btl::BTLIpcMsgDriverEx*)> onWrite;
};

}  // namespace drivertest
