#pragma once

// Test harness of the process status kit: the kit on an event-loop thread of its own (with a
// fast publication tick and a way to run code there), a recording command sink, and a fake
// Status Server that connects to the kit's address over the real local channel and keeps a
// copy of the status it is sent.

#include <ProcStatusKit/InfraStatusDataEP.h>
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

#include "FakeServerPeer.h"
#include "InfraStatusRelay.h"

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
            m_kit.Initialise(nvlprocstatuskit::CProcStatusKitInitParams(processType, "test", &sinks,
                                                                        &sinks, ftol, false),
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

}  // namespace kittest
