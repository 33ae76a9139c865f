#pragma once

// Test harness of the process status kit: the kit on an event-loop thread of its own (with a
// fast publication tick and a way to run code there), a recording command sink, and a fake
// Status Server that connects to the kit's address over the real local channel and keeps a
// copy of the status it is sent.

#include <ProcStatusKit/InfraStatusDataEP.h>
#include "InfraStatusRelay.h"
#include <ProcStatusKit/ProcStatusKit.h>

#include <Brantel/BTLEvent.h>
#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLWaitableTimer.h>
#include <PlexaroCore/StatusLinkCodecs.h>
#include <PlexaroCore/StatusManager.h>
#include <PlexaroCore/StatusXactApplicator.h>
#include <PlexaroCoreTesting/ConfigLinkHarness.h>
#include <PlexaroCoreTesting/XactPipeline.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kittest {

using namespace std::chrono_literals;

// The sink calls, as text ("StopHandler 2", "OnFTOLActivatedNotify 1", ...), from any thread.
class RecordingSinks : public IKernelCmdSink, public ISysMgrCmdSink {
public:
    void OnFTOLActivatedNotify(bool v) override { Add("OnFTOLActivatedNotify " + S(v)); }
    void OnFTOLLastPingNotify(std::int64_t v) override { Add("OnFTOLLastPingNotify " + S(v)); }
    void OnFTOLBecameLiveNotify(std::int64_t v) override { Add("OnFTOLBecameLiveNotify " + S(v)); }
    void OnFTOLPartnerNotify(const std::string& v) override { Add("OnFTOLPartnerNotify " + v); }
    void RestartHandler(std::int32_t id) override { Add("RestartHandler " + S(id)); }
    void StopHandler(std::int32_t id) override { Add("StopHandler " + S(id)); }
    void StartHandler(std::int32_t id) override { Add("StartHandler " + S(id)); }
    void StartKernel() override { Add("StartKernel"); }
    void StopKernel() override { Add("StopKernel"); }
    void RestartKernel() override { Add("RestartKernel"); }
    void MakeLive() override { Add("MakeLive"); }
    void FtolSettingsChanged() override { Add("FtolSettingsChanged"); }
    void ResetProcessorPeak() override { Add("ResetProcessorPeak"); }
    void ResetMemoryPeak() override { Add("ResetMemoryPeak"); }

    std::vector<std::string> Calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    template <class V>
    static std::string S(V v) {
        return std::to_string(v);
    }
    void Add(std::string call) {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
    }
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

// The reserved source of the kit's process type.
inline std::int32_t SourceOf(std::int32_t processType) {
    return processType == nvlprocstatuskit::eProcessSysMgr
               ? nvlprocstatuskit::CInfraStatusDataEP::c_sourceSysMgr
               : nvlprocstatuskit::CInfraStatusDataEP::c_sourceKernel;
}

// The kit on its own event-loop thread, ticked every 50 ms, with a Status Server relay on the
// same thread that joins the kit's link and the test's peer (at `peerAddress`, known to the kit
// as `peerSource`).
class KitThread : public btl::IBTLEventManagerSink {
public:
    // Without a peer address there is no relay: the kit waits for a Status Server.
    KitThread(std::int32_t processType, RecordingSinks& sinks, std::int32_t peerSource = 0,
              const std::string& peerAddress = {}, bool ftol = true) {
        std::promise<void> ready;
        m_thread = std::thread([&, processType, ftol, peerSource, peerAddress] {
            m_events = std::make_unique<btl::BTLEventManager>();
            m_work.Create(false, false, nullptr);
            m_events->RegisterObject(&m_work, this);
            m_events->RegisterObject(&m_timer, this);
            m_timer.Set(-50 * 10000, 50, false);
            m_kit.Initialise(nvlprocstatuskit::CProcStatusKitInitParams(
                                 processType, "test", &sinks, &sinks, ftol, false),
                             *m_events);
            if (!peerAddress.empty()) {
                m_relay = std::make_unique<stssvr::CInfraStatusRelay>(*m_events);
                m_relay->AddServer(SourceOf(processType), "kit",
                                   nvlprocstatuskit::CProcStatusKit::GetStatusAddress(processType));
                m_relay->AddServer(peerSource, "peer", peerAddress);
            }
            ready.set_value();
            m_events->Run();
            m_relay.reset();
            m_kit.Shutdown();
            m_events->UnregisterObject(&m_timer);
            m_events->UnregisterObject(&m_work);
        });
        ready.get_future().wait();
    }
    ~KitThread() {
        m_events->Stop();
        m_thread.join();
    }

    // Runs `work` on the kit's thread and waits for it.
    void Run(std::function<void(nvlprocstatuskit::CProcStatusKit&)> work) {
        std::promise<void> done;
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back([&] {
                work(m_kit);
                done.set_value();
            });
        }
        m_work.Set();
        done.get_future().wait();
    }

    bool OnObjectSignalled(const btl::IBTLKernelObject* object) override {
        if (object == &m_timer) {
            m_kit.OnTimer();
            if (m_relay) m_relay->OnTimer();
            return true;
        }
        std::vector<std::function<void()>> queue;
        {
            std::lock_guard lock(m_mutex);
            queue.swap(m_queue);
        }
        for (auto& work : queue) work();
        return true;
    }

private:
    nvlprocstatuskit::CProcStatusKit m_kit;
    std::unique_ptr<stssvr::CInfraStatusRelay> m_relay;
    std::unique_ptr<btl::BTLEventManager> m_events;
    btl::BTLEvent m_work;
    btl::BTLWaitableTimer m_timer;
    std::mutex m_mutex;
    std::vector<std::function<void()>> m_queue;
    std::thread m_thread;
};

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
            if (!m_closed) nvldata::testing::PumpIo(*m_io, 20);
            else std::this_thread::sleep_for(5ms);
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
