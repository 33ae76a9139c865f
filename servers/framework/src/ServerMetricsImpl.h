#pragma once

// The body of the metrics thread: its event loop, the dump request (SIGUSR1), its message
// endpoint and the sources. Everything here runs on the metrics thread.

#include <Brantel/BTLEvent.h>
#include <Brantel/BTLEventManager.h>
#include <Brantel/BTLSignalWatch.h>
#include <Brantel/BTLThread.h>
#include <Brantel/BTLWaitableTimer.h>

#include <list>
#include <map>
#include <memory>
#include <string>

#include "ServerFramework/ServerMetrics.h"

struct CServerMetricsThreadParams {
    btl::BTLEvent* ready = nullptr;
    CServerMetricsPending* pending = nullptr;
    itm::TTaskMsgRouter<CServerMetricsMsg>* router = nullptr;
    std::string processName;
};

class CServerMetricsImpl final : public btl::IBTLThreadImpl,
                                 public itm::ITaskMsgEpSink<CServerMetricsMsg>,
                                 public btl::IBTLEventManagerSink {
public:
    CServerMetricsImpl();
    ~CServerMetricsImpl();

    uint32_t ThreadMain(void* argument) override;
    std::string& GetThreadName(std::string& name) override {
        name = "ServerMetricsImpl";
        return name;
    }
    void OnTaskMsgs(itm::TTaskMsgEp<CServerMetricsMsg>* endpoint, uint32_t count) override;
    bool OnObjectSignalled(const btl::IBTLKernelObject* object) override;

    void WriteReport();

private:
    btl::BTLEventManager m_eventManager;
    btl::BTLWaitableTimer m_timer;
    std::unique_ptr<btl::BTLSignalWatch> m_dump;
    std::unique_ptr<CServerMetricsThreadParams> m_params;
    std::unique_ptr<itm::TTaskMsgEp<CServerMetricsMsg>> m_endpoint;
    std::list<CServerMetricsSource> m_sources;
    std::map<uint32_t, std::list<CServerMetricsSource>::iterator> m_byId;
};
