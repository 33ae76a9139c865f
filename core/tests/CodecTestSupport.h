#pragma once

// Test support for the data and log codecs: a raw peer that sends and records message bodies
// byte for byte, recording sinks for the three data codecs, and a set of fake channels that
// are pumped together (codecs, raw peers and the test router on their ends).

#include <PlexaroCore/HandlerDataCodec.h>
#include <PlexaroCore/StatusDataCodecs.h>
#include <PlexaroCoreTesting/XactPipeline.h>

#include <PlexaroTesting/FakeIpcChannel.h>

#include <Brantel/BTLIpcMsgDriverEx.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "WireTestSupport.h"

namespace nvldata::testing {

inline const char* FlagText(bool value) {
    return value ? "true" : "false";
}

// Writes raw bodies under any message ID and records every message that arrives.
class RawPeer : public btl::IBTLIpcMsgDriverExSink {
public:
    struct Message {
        std::uint32_t id;
        Bytes body;
    };

    explicit RawPeer(btl::IBTLIpcIO* io) : driver(io, btl::eWriteImmediate, this, 16) {}
    void Send(std::uint32_t id, const Bytes& body) { driver.WriteMsg(CRawBodyMsg(id, body)); }

    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* from, std::uint32_t id,
                            std::uint32_t) override {
        CRawBodyMsg raw(id, {});
        from->ReadMsg(&raw);
        received.push_back({id, raw.GetBody()});
    }
    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx*) override { closed = true; }

    btl::BTLIpcMsgDriverEx driver;
    std::vector<Message> received;
    bool closed = false;
};

// Fake channels pumped together until nothing moves.
class Channels {
public:
    plexaro::testing::FakeIpcChannel& Add() {
        m_channels.push_back(std::make_unique<plexaro::testing::FakeIpcChannel>());
        return *m_channels.back();
    }
    void Pump() {
        for (int turn = 0; turn < 100000; ++turn) {
            bool any = false;
            for (auto& channel : m_channels) any = channel->PumpOnce() || any;
            if (!any) return;
        }
    }

private:
    std::deque<std::unique_ptr<plexaro::testing::FakeIpcChannel>> m_channels;
};

// Records every call as a line of text.
class RecordingHandlerSink : public IHandlerDataSink {
public:
    std::vector<std::string> calls;
    const CDataXact* lastXact = nullptr;

    void OnWriteMsg() override { ++writeCalls; }
    void OnPeerDisconnected(std::int32_t sender) override {
        calls.push_back("PeerDisconnected " + std::to_string(sender));
    }
    void OnClosed() override { calls.push_back("Closed"); }
    void OnHandlerReady(std::int32_t sender, bool response) override {
        calls.push_back("HandlerReady " + std::to_string(sender) + " " + FlagText(response));
    }
    void OnSend(std::int32_t sender, CDataXactInfo::EXactType type, const CDataXact& xact,
                std::uint32_t startTime) override {
        lastXact = &xact;
        calls.push_back("Send " + std::to_string(sender) + " " + GetXactTypeName(type) + " " +
                        std::to_string(startTime) + " " + GetXactTraceText(xact));
    }
    int writeCalls = 0;
};

class RecordingProviderSink : public IStatusProviderDataSink {
public:
    std::vector<std::string> calls;

    void OnWriteMsg() override {}
    void OnPeerDisconnected(std::int32_t sender) override {
        calls.push_back("PeerDisconnected " + std::to_string(sender));
    }
    void OnClosed() override { calls.push_back("Closed"); }
    void OnStatusReady(std::int32_t sender, bool ready) override {
        calls.push_back("StatusReady " + std::to_string(sender) + " " + FlagText(ready));
    }
    void OnStatusLogon(std::int32_t sender, const std::string& user) override {
        calls.push_back("StatusLogon " + std::to_string(sender) + " " + user);
    }
    void OnResponseToChallenge(std::int32_t sender, std::int32_t number, const std::string& user,
                               const std::string& response) override {
        calls.push_back("ResponseToChallenge " + std::to_string(sender) + " " +
                        std::to_string(number) + " " + user + " " + response);
    }
    void OnSubscribeRecord(std::int32_t sender, const std::string& handler,
                           const std::string& recordSet, const std::string& record,
                           bool open) override {
        calls.push_back("SubscribeRecord " + std::to_string(sender) + " " + handler + "/" +
                        recordSet + "/" + record + " " + FlagText(open));
    }
    void OnRecordSourceRequest(std::int32_t sender, const std::string& handler,
                               const std::string& recordSet, const std::string& record) override {
        calls.push_back("RecordSourceRequest " + std::to_string(sender) + " " + handler + "/" +
                        recordSet + "/" + record);
    }
    void OnRecordDestinationRequest(std::int32_t sender, const std::string& handler,
                                    const std::string& recordSet,
                                    const std::string& record) override {
        calls.push_back("RecordDestinationRequest " + std::to_string(sender) + " " + handler + "/" +
                        recordSet + "/" + record);
    }
};

class RecordingConsumerSink : public IStatusConsumerDataSink {
public:
    std::vector<std::string> calls;

    void OnWriteMsg() override {}
    void OnPeerDisconnected(std::int32_t sender) override {
        calls.push_back("PeerDisconnected " + std::to_string(sender));
    }
    void OnClosed() override { calls.push_back("Closed"); }
    void OnHandlerReady(std::int32_t sender, bool ready) override {
        calls.push_back("HandlerReady " + std::to_string(sender) + " " + FlagText(ready));
    }
    void OnLogonChallenge(std::int32_t sender, std::int32_t number, const std::string& user,
                          const std::string& salt, const std::string& challenge) override {
        calls.push_back("LogonChallenge " + std::to_string(sender) + " " + std::to_string(number) +
                        " " + user + " " + salt + " " + challenge);
    }
    void OnLogonFail(std::int32_t sender) override {
        calls.push_back("LogonFail " + std::to_string(sender));
    }
    void OnSend(std::int32_t sender, bool image, const CDataXact& xact) override {
        calls.push_back("Send " + std::to_string(sender) + " " + FlagText(image) + " " +
                        GetXactTraceText(xact));
    }
    void OnSubscriptionResponse(std::int32_t sender, const std::string& handler,
                                const std::string& recordSet, const std::string& record, bool open,
                                bool success, const std::string& message) override {
        calls.push_back("SubscriptionResponse " + std::to_string(sender) + " " + handler + "/" +
                        recordSet + "/" + record + " " + FlagText(open) + " " + FlagText(success) +
                        " " + message);
    }
    void OnRecordSourceResponse(std::int32_t sender, const std::string& handler,
                                const std::string& recordSet, const std::string& record,
                                const CRecordSourceMappingDetails& details) override {
        calls.push_back("RecordSourceResponse " + std::to_string(sender) + " " + handler + "/" +
                        recordSet + "/" + record + " " + GetDetailsText(details));
    }
    void OnRecordDestinationResponse(std::int32_t sender, const std::string& handler,
                                     const std::string& recordSet, const std::string& record,
                                     const CRecordSourceMappingDetails& details) override {
        calls.push_back("RecordDestinationResponse " + std::to_string(sender) + " " + handler +
                        "/" + recordSet + "/" + record + " " + GetDetailsText(details));
    }
};

}  // namespace nvldata::testing
