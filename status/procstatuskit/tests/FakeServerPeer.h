#pragma once

// A fake server on the far side of the Status Server: it listens on a server's status address,
// takes the Status Server's (or a test relay's) connection and speaks the infrastructure status
// protocol on it, pumped on the test's thread, keeping a copy of the status it is sent.

#include <PlexaroCore/StatusLinkCodecs.h>
#include <PlexaroCore/StatusManager.h>
#include <PlexaroCore/StatusXactApplicator.h>
#include <PlexaroCoreTesting/ConfigLinkHarness.h>
#include <PlexaroCoreTesting/XactPipeline.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kittest {

using namespace std::chrono_literals;

// Another server's end of the status links as the relay joins them: listens on its address,
// takes the relay's connection (Accept) and is pumped on the test's thread.
class FakeServerPeer : public nvlstatus::IInfraStatusDataSink {
public:
    explicit FakeServerPeer(const std::string& address) : m_listener(address) {
        m_mirror.SetStatusRoot(new nvlstatus::CStatusDataItem(
            1, 0, 0, nvlstatus::Process, nvlstatus::posProcess, nullptr, m_mirror.GetNotifier()));
    }
    bool Accept() {
        m_io = m_listener.Accept(20000);
        if (m_io) m_codec = std::make_unique<nvlstatus::CInfraStatusDataCodec>(m_io.get(), this);
        return m_codec != nullptr;
    }
    bool Connected() const { return m_codec != nullptr; }
    bool HasProviderReady(std::int32_t source) const {
        for (const Ready& r : providerReady)
            if (r.source == source) return true;
        return false;
    }
    nvlstatus::CInfraStatusDataCodec& Codec() { return *m_codec; }

    // Pumps the link until `done` holds (true) or 20 s pass (false).
    bool PumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            if (!m_closed)
                nvldata::testing::PumpIo(*m_io, 20);
            else
                std::this_thread::sleep_for(5ms);
        }
        return done();
    }
    // Pumps for a while, for checks that something does not happen.
    void PumpFor(std::chrono::milliseconds time) {
        const auto deadline = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < deadline && !m_closed)
            nvldata::testing::PumpIo(*m_io, 10);
    }

    // The value of the copied item at the dotted address as text; empty when it has none.
    std::string Value(const std::string& dotted) {
        nvlstatus::CStatusDataItem* item = m_mirror.GetStatusRoot()->GetSubItem(
            THierarchyItem<nvlstatus::CStatusDataItem>::CItemLookup(dotted), true);
        if (item == nullptr) return {};
        switch (item->GetDataType()) {
            case nvlstatus::CNVLStatusVariant::type_Bool: {
                bool v = false;
                item->GetData(v);
                return v ? "true" : "false";
            }
            case nvlstatus::CNVLStatusVariant::type_Int: {
                std::int32_t v = 0;
                item->GetData(v);
                return std::to_string(v);
            }
            case nvlstatus::CNVLStatusVariant::type_Time: {
                std::int64_t v = 0;
                item->GetData(v);
                return std::to_string(v);
            }
            case nvlstatus::CNVLStatusVariant::type_String: {
                std::string v;
                item->GetData(v);
                return "'" + v + "'";
            }
            default:
                return {};
        }
    }

    void OnWriteMsg(btl::BTLIpcMsgDriverEx*) override {}
    void OnPeerDisconnected(std::int32_t) override {}
    void OnClosed(btl::BTLIpcMsgDriverEx*) override { m_closed = true; }
    void OnStatusSubscriberReady(std::int32_t sender, bool ready) override {
        subscriberReady.push_back({sender, ready});
    }
    void OnStatusSubscriberLogon(std::int32_t, const std::string&) override {}
    void OnStatusSubscriberChallengeResponse(std::int32_t, std::int32_t, const std::string&,
                                             const std::string&) override {}
    void OnStatusDataSubscription(std::int32_t sender, HierarchyItemID& path, bool open,
                                  bool) override {
        subscriptionsAsked.push_back({sender, path, open});
    }
    void OnStatusSubItemsRequest(std::int32_t, HierarchyItemID&) override {}
    void OnStatusSubscriberControl(std::int32_t, std::uint16_t, std::uint16_t,
                                   nvlstatus::ControlParams&,
                                   const nvlstatus::CCommandTarget&) override {}
    void OnFTOLActivate() override {}
    void OnStatusProviderReady(std::int32_t sender, bool ready) override {
        providerReady.push_back({sender, ready});
    }
    void OnLogonChallenge(std::int32_t, std::int32_t, const std::string&, const std::string&,
                          const std::string&) override {}
    void OnLogonResult(std::int32_t sender, bool accepted, bool) override {
        logonResults.push_back({sender, accepted});
    }
    void OnSend(std::int32_t sender, const nvlstatus::CStatusXact& xact) override {
        ++sends;
        lastSendTo = sender;
        nvlstatus::CStatusXactApplicator applicator(*m_mirror.GetStatusRoot());
        xact.Apply(&applicator);
    }
    void OnSubscriptionResponse(std::uint32_t, bool flag) override {
        subscriptionResponses.push_back(flag);
    }
    void OnSubscriptionResponse(HierarchyItemID&, bool flag) override {
        subscriptionResponses.push_back(flag);
    }
    void OnControlResponse(std::int32_t sender, std::uint16_t controlId, std::uint16_t,
                           nvlstatus::ControlParams&, const nvlstatus::CCommandTarget&, bool flag,
                           std::uint32_t) override {
        controlResponses.push_back({controlId, flag});
    }

    struct Ready {
        std::int32_t source;
        bool reply;
    };
    struct Asked {
        std::int32_t source;
        HierarchyItemID path;
        bool open;
    };
    std::vector<Ready> subscriberReady, providerReady;
    std::vector<Asked> subscriptionsAsked;
    std::vector<std::pair<std::int32_t, bool>> logonResults;
    std::vector<bool> subscriptionResponses;
    std::vector<std::pair<std::uint16_t, bool>> controlResponses;
    int sends = 0;
    std::int32_t lastSendTo = 0;

private:
    nvlcfg::testing::CTestListener m_listener;
    std::unique_ptr<btl::IBTLIpcIO> m_io;
    std::unique_ptr<nvlstatus::CInfraStatusDataCodec> m_codec;
    nvlstatus::CStatusManager m_mirror;
    bool m_closed = false;
};

}  // namespace kittest
