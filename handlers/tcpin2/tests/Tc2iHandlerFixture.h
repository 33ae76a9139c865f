#pragma once

// A TC2I handler object in this process on the real data model, configured through its
// configuration model with hand-encoded configuration strings, and real client connections on
// a port the kernel handed out.

#include <HandlerFrame/HandlerBase.h>
#include <PlexaroCore/Config.h>
#include <PlexaroCore/ConfigItems.h>
#include <PlexaroCore/DataModel.h>
#include <PlexaroTesting/LoopbackTcp.h>
#include <XmlConfigStore/Nuvolar3HandlerProps.h>
#include <XmlConfigStore/RecordsetProps.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PlexaroTesting/TempInstallation.h"
#include "SocketTestSupport.h"
#include "TcpiFrames.h"

namespace tc2itest {

// The stored form of the configuration strings: every byte as two hexadecimal digits,
// numbers least significant byte first.
inline std::string Hex(uint64_t value, int bytes) {
    std::string out;
    char digits[3];
    for (int i = 0; i < bytes; ++i) {
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>((value >> (8 * i)) & 0xFF));
        out += digits;
    }
    return out;
}
inline std::string B(unsigned v) { return Hex(v, 1); }
inline std::string I(int32_t v) { return Hex(static_cast<uint32_t>(v), 4); }
inline std::string C(uint64_t v) { return Hex(v, 8); }
inline std::string S(const std::string& text) {
    std::string out = C(text.size());
    for (unsigned char c : text) out += B(c);
    return out;
}
inline std::string Filter(const std::vector<std::string>& addresses) {
    std::string out = B(1) + C(addresses.size());
    for (const auto& a : addresses) out += S(a);
    return out;
}

template <class Handler>
class HandlerFixture : public ::testing::Test {
protected:
    // PRICES: static, records ABC and DEF, fields BID and ASK (ASK at most 4 columns).
    // DYN: dynamic, at most 2 records, fields BID and ASK.
    void Start(const std::string& settings,
               const std::function<void(nvlcfg::CHandler&)>& more = nullptr) {
        Configure([&](nvlcfg::CHandler& node) {
            CNuvolar3HandlerProps props;
            props.SetConfigString(settings);
            node.Properties().SetPropertyString(nvlcfg::CHandler::PrivCfg, props.toXML(), true);
            AddRecordSet(node, "PRICES", false, {"ABC", "DEF"});
            nvlcfg::CRecordSet& dyn = AddRecordSet(node, "DYN", true, {});
            dyn.Properties().SetPropertyLong(nvlcfg::CRecordSet::MaxDynRecs, 2, true);
            if (more) more(node);
        });
        handler_->OnStartup();
        ASSERT_NE(handler_->GetEngine(), nullptr);
        port_ = handler_->GetEngine()->GetListeningPortNumber();
        ASSERT_GT(port_, 0);
    }
    // A handler settings string of the TCP/IP input v2 format, version 4.
    static std::string TcpIn2Settings(int port, const std::vector<std::string>& clients = {},
                                      int clear = 0, int overLength = 1) {
        return B(4) + I(overLength) + Filter(clients) + I(0) + S(std::to_string(port)) + I(0) +
               I(100) + I(clear);
    }
    void TearDown() override {
        sockettest::Drain(em());
        handler_.reset();
    }

    btl::BTLEventManager& em() { return handler_->GetEvtMgr(); }

    void Configure(const std::function<void(nvlcfg::CHandler&)>& build) {
        nvldata::CScopedDataXact scope(handler_->GetDataModel(),
                                       nvldata::CDataXactInfo::type_InitialConfig);
        nvlcfg::CHandler* node =
            handler_->GetConfigModel().Handlers().FindByName(handler_->GetHandlerName());
        if (node == nullptr) node = &handler_->GetConfigModel().Handlers().Add(handler_->GetHandlerName());
        build(*node);
    }
    static nvlcfg::CRecordSet& AddRecordSet(nvlcfg::CHandler& node, const std::string& name,
                                            bool dynamic, const std::vector<std::string>& records) {
        nvlcfg::CRecordSet& recordSet = node.RecordSets().Add(name);
        recordSet.Properties().SetPropertyBool(nvlcfg::CRecordSet::DynRecdBased, dynamic, true);
        recordSet.Fields().Add("BID");
        nvlcfg::CField& ask = recordSet.Fields().Add("ASK");
        ask.Properties().SetPropertyLong(nvlcfg::CField::Length, 4, true);
        for (const auto& record : records) recordSet.Records().Add(record);
        CRecordsetProps props;
        recordSet.Properties().SetPropertyString(nvlcfg::CRecordSet::PrivCfg, props.toXML(), true);
        return recordSet;
    }

    static void SetPrivate(nvlcfg::CRecordSet& recordSet, const std::string& page,
                           const std::string& block) {
        CRecordsetProps props;
        props.SetConfig({page, block});
        recordSet.Properties().SetPropertyString(nvlcfg::CRecordSet::PrivCfg, props.toXML(), true);
    }

    std::string Value(const char* recordSet, const char* record, const char* field) {
        nvldata::CRecord* r =
            handler_->GetHandler()->RecordSets().GetByName(recordSet).Records().FindByName(record);
        if (r == nullptr) return "<none>";
        return r->GetField(field).GetValueString(nvlhand::CHandlerBase::GetInputLayer());
    }
    bool Has(const char* recordSet, const char* record) {
        return handler_->GetHandler()->RecordSets().GetByName(recordSet).Records().FindByName(
                   record) != nullptr;
    }

    struct Client {
        explicit Client(int port) : peer(port) {}
        sockettest::RawPeer peer;
        std::string received;
        bool closed = false;
    };
    std::string Read(Client& c, size_t n) {
        sockettest::RunUntil(em(), [&] {
            c.received += c.peer.ReadAvailable(&c.closed);
            return c.received.size() >= n || c.closed;
        });
        std::string out = c.received.substr(0, n);
        c.received.erase(0, n);
        return out;
    }
    std::unique_ptr<Client> Ready(const std::string& name = tcpi::kRevision2_00a) {
        auto c = std::make_unique<Client>(port_);
        EXPECT_TRUE(c->peer.Write(tcpitest::Negotiate(name)));
        EXPECT_EQ(Read(*c, 8), tcpitest::kProtocolAck);
        EXPECT_TRUE(c->peer.Write(tcpitest::Connect(1, "01", "00")));
        EXPECT_EQ(Read(*c, 13), tcpitest::Ack(1, false));  // not activated: standby
        return c;
    }
    // Sends a command and returns the reply of `n` bytes.
    std::string Exchange(Client& c, const std::string& frame, size_t n = 13) {
        EXPECT_TRUE(c.peer.Write(frame));
        return Read(c, n);
    }

    // The capture makes an installation of its own: this one, made after it, is the process's.
    sockettest::LogCapture log_;
    plexaro::testing::TempInstallation install_;
    std::unique_ptr<Handler> handler_ = std::make_unique<Handler>();
    int port_ = 0;
};

}  // namespace tc2itest
