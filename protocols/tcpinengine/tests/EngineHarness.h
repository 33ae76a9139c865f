#pragma once

// An engine on a kernel-chosen loopback port with a scripted raw client, a settable clock and a
// small in-memory model behind the conversation sink.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "PlexaroTcpInEngine/TcpiEngine.h"
#include "PlexaroTesting/ManualClock.h"
#include "SocketTestSupport.h"
#include "TcpiFrames.h"

namespace tcpitest {

inline plexaro::testing::ManualClock g_clock;

// Record sets "PRICES" (records ABC, DEF; fields BID, ASK) and "DYN" (any record). The record
// "BOOM" throws from inside the model, as a data-model error would.
class ModelSink : public tcpi::IConversationSink_v1, public tcpi::fieldupdatecommand::CEnumerate {
public:
    std::map<std::string, std::string>* values;
    std::vector<std::string>* log;

    ModelSink(std::map<std::string, std::string>* v, std::vector<std::string>* l)
        : values(v), log(l) {}

    bool OnSynchronize(tcpi::synccommand::CCommand& command, std::string&,
                       tcpi::CConversation_v1&) override {
        for (const auto& set : command.GetRecordSets()) {
            log->push_back("sync:" + set->GetName() + ":" + std::to_string(set->GetRecords().size()));
        }
        return true;
    }
    bool OnFieldUpdate(tcpi::fieldupdatecommand::CCommand& command, std::string& error,
                       tcpi::CConversation_v1& conversation) override {
        return Enumerate(command, error, conversation);
    }
    bool OnRecordUpdate(tcpi::recupdatecommand::CCommand& command, std::string&,
                        tcpi::CConversation_v1&) override {
        for (const auto& set : command.GetRecordSets()) {
            for (const auto& r : set.GetRecords()) {
                log->push_back(std::string(r.IsDrop() ? "drop:" : "add:") + r.GetName());
            }
        }
        return true;
    }

protected:
    bool OnRecordSet(const tcpi::fieldupdatecommand::CRecordSet& set, std::string& error,
                     tcpi::CConversation_v1&) override {
        if (set.GetName() == "PRICES" || set.GetName() == "DYN") return true;
        error = "Field update for unknown record set [" + set.GetName() + "].";
        return false;
    }
    bool OnRecord(const tcpi::fieldupdatecommand::CRecordSet&,
                  const tcpi::fieldupdatecommand::CRecord& record, std::string&,
                  tcpi::CConversation_v1&) override {
        if (record.GetName() == "BOOM") throw std::runtime_error("Record store failure");
        return true;
    }
    bool OnField(const tcpi::fieldupdatecommand::CRecordSet& set,
                 const tcpi::fieldupdatecommand::CRecord& record,
                 const tcpi::fieldupdatecommand::CField& field, std::string& error,
                 tcpi::CConversation_v1&) override {
        if (set.GetName() == "PRICES" && field.GetName() != "BID" && field.GetName() != "ASK") {
            error = "Field update for unknown field [" + field.GetName() + "] in record set [" +
                    set.GetName() + "].";
            return false;
        }
        (*values)[set.GetName() + "/" + record.GetName() + "/" + field.GetName()] = field.GetValue();
        return true;
    }
};

class RecordingActivity : public tcpi::IActivityLogging {
public:
    std::vector<std::string> lines;
    void WriteActivity(const std::list<std::string>& l, const std::string& address) override {
        lines.push_back("@" + address);
        lines.insert(lines.end(), l.begin(), l.end());
    }
};

class EngineSink : public tcpi::IEngineSink {
public:
    bool active = true;
    bool protoLogging = false;
    int noClients = 0;
    uint64_t count = 0;
    std::map<std::string, std::string> values;
    std::vector<std::string> log;

    bool IsActiveServer() override { return active; }
    bool ProtocolLoggingOn() override { return protoLogging; }
    void NoClientsConnected() override { ++noClients; }
    void GetSink(tcpi::IConversationSink_v1*& sink, bool& owns) override {
        sink = new ModelSink(&values, &log);
        owns = true;
    }
    void OnUpdateConnectedClientCount(uint64_t n) override { count = n; }
    void OnUpdateTCPPort() override {}
};

class Client {
public:
    explicit Client(int port) : peer(port) {}
    sockettest::RawPeer peer;
    std::string received;
    bool closed = false;

    void Send(const std::string& bytes) { ASSERT_TRUE(peer.Write(bytes)); }
    void Poll() { received += peer.ReadAvailable(&closed); }
    std::string Take(size_t n) {
        std::string out = received.substr(0, n);
        received.erase(0, n);
        return out;
    }
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_clock.SetUtc_s(1'000'000);
        tcpi::CEngine::SetClock(&g_clock);
        engine_ = std::make_unique<tcpi::CEngine>("0", &sink_);
        port_ = engine_->GetListeningPortNumber();
        ASSERT_GT(port_, 0);
    }
    void TearDown() override {
        engine_.reset();
        EXPECT_TRUE(sockettest::Drain(em_));
        tcpi::CEngine::SetClock(nullptr);
    }

    // Connects a client and waits until the engine has admitted it.
    std::unique_ptr<Client> Open() {
        const uint64_t before = engine_->ConnectedClientCount();
        auto c = std::make_unique<Client>(port_);
        EXPECT_TRUE(sockettest::RunUntil(em_, [&] { return engine_->ConnectedClientCount() > before; }));
        return c;
    }
    // Waits until the client has `n` bytes (returned) or is closed.
    std::string Read(Client& c, size_t n) {
        sockettest::RunUntil(em_, [&] {
            c.Poll();
            return c.received.size() >= n || c.closed;
        });
        return c.Take(n);
    }
    bool WaitClosed(Client& c) {
        return sockettest::RunUntil(em_, [&] {
            c.Poll();
            return c.closed;
        });
    }
    // Negotiates `name` and connects, consuming both replies.
    std::unique_ptr<Client> Ready(const std::string& name = tcpi::kRevision2_00a) {
        auto c = Open();
        c->Send(Negotiate(name));
        EXPECT_EQ(Read(*c, 8), kProtocolAck);
        c->Send(Connect(1, "01", "00"));
        EXPECT_EQ(Read(*c, 13), Ack(1));
        return c;
    }
    tcpi::CConversation_v1* Conversation(size_t index = 0) {
        auto& active = engine_->GetClientSocketManager().Active();
        if (active.size() <= index) return nullptr;
        auto it = active.begin();
        std::advance(it, index);
        return dynamic_cast<tcpi::CConversation_v1*>((*it)->GetConversation());
    }

    sockettest::LogCapture log_;
    btl::BTLEventManager em_;
    EngineSink sink_;
    std::unique_ptr<tcpi::CEngine> engine_;
    int port_ = 0;
};

}  // namespace tcpitest
