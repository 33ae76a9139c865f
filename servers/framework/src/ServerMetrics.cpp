#include "ServerFramework/ServerMetrics.h"

#include <Brantel/BTLDateTime.h>
#include <Brantel/BTLException.h>
#include <Brantel/BTLLogging.h>
#include <Brantel/BTLThread.h>
#include <PlexaroConst/NvlConst.h>

#include <signal.h>

#include <ctime>
#include <vector>

#include "ServerMetricsImpl.h"

namespace {

std::string LocalDateTimeText(std::time_t now) {
    btl::TBTLDateTime<btl::BTLTime> dateTime;
    std::string text;
    if (dateTime.Set(static_cast<int64_t>(now))) dateTime.ToString(text);
    return text;
}

int32_t LocalHour(std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_hour;
}

}  // namespace

CServerMetrics::CServerMetrics() : m_pool(64, 256), m_router(m_pool) {}

CServerMetrics::~CServerMetrics() {
    Stop();
}

void CServerMetrics::Start(const char* processName) {
    btl::BTLEvent ready;
    ready.Create(true, false, nullptr);
    auto params = std::make_unique<CServerMetricsThreadParams>();
    params->ready = &ready;
    params->pending = &m_pending;
    params->router = &m_router;
    params->processName = processName != nullptr ? processName : "";
    m_thread.reset();
    m_thread = std::make_unique<btl::BTLThreadT<CServerMetricsImpl>>();
    try {
        m_thread->Start(params.get());
    } catch (const btl::BTLThreadStartException& e) {
        btl::LogFatal("Failed to start Server Metrics thread (%s)", e.what());
        return;
    }
    params.release();  // the thread owns them now
    if (btl::WaitForObject(ready, c_startTimeoutMs) != btl::kWaitObject0) {
        btl::LogFatal("Failed to start Server Metrics thread (timed out [%d ms])",
                      static_cast<int>(c_startTimeoutMs));
    }
    m_started.store(true);
}

void CServerMetrics::Stop() {
    if (!m_started.load()) return;
    m_thread->Stop(c_stopGraceMs);
    m_thread.reset();
    m_started.store(false);
}

uint32_t CServerMetrics::RegisterSource(uint32_t category, const char* name) {
    if (!IsStarted()) return 0;
    CServerMetricsSourceInfo info;
    info.category = category;
    info.name = name != nullptr ? name : "";
    info.created = LocalDateTimeText(std::time(nullptr));
    {
        btl::BTLCriticalSectionLock lock(m_pending.lock);
        info.sourceId = m_pending.nextId++;
        m_pending.infos.push_back(info);
    }
    Send(CServerMetricsMsg::eRegister, info.sourceId, 0, 0, 0);
    return info.sourceId;
}

void CServerMetrics::UnregisterSource(uint32_t sourceId) {
    if (IsStarted()) Send(CServerMetricsMsg::eUnregister, sourceId, 0, 0, 0);
}

void CServerMetrics::UpdateMetric(uint32_t sourceId, uint32_t metricId, uint64_t value) {
    if (!IsStarted()) return;
    Send(CServerMetricsMsg::eUpdate, sourceId, metricId, value,
         static_cast<uint32_t>(LocalHour(std::time(nullptr))));
}

void CServerMetrics::Send(uint32_t kind, uint32_t sourceId, uint32_t metricId, uint64_t value,
                          uint32_t hour) {
    CServerMetricsMsg* message = m_pool.Get();
    message->kind = kind;
    message->sourceId = sourceId;
    message->metricId = metricId;
    message->value = value;
    message->hour = hour;
    m_router.Post(0, 0, message);
}

CServerMetricsImpl::CServerMetricsImpl() : m_timer(false, nullptr, nullptr) {}

CServerMetricsImpl::~CServerMetricsImpl() = default;

uint32_t CServerMetricsImpl::ThreadMain(void* argument) {
    m_params.reset(static_cast<CServerMetricsThreadParams*>(argument));
    m_endpoint = std::make_unique<itm::TTaskMsgEp<CServerMetricsMsg>>(&m_eventManager, this);
    m_params->router->AddEndpoint(0, 0, m_endpoint.get());
    m_timer.Set(-50000000, 5000, false);
    m_eventManager.RegisterObject(&m_timer, this);
    m_dump = std::make_unique<btl::BTLSignalWatch>(std::initializer_list<int>{SIGUSR1});
    m_eventManager.RegisterObject(m_dump.get(), this);
    m_params->ready->Set();
    m_params->ready = nullptr;  // the starter closes it once it has seen it

    const int exitCode = m_eventManager.Run();

    m_timer.Cancel();
    m_eventManager.UnregisterObject(&m_timer);
    m_eventManager.UnregisterObject(m_dump.get());
    m_params->router->RemoveEndpoint(0, 0);
    m_endpoint.reset();
    return static_cast<uint32_t>(exitCode);
}

bool CServerMetricsImpl::OnObjectSignalled(const btl::IBTLKernelObject* object) {
    if (object == m_dump.get()) WriteReport();
    return true;
}

void CServerMetricsImpl::OnTaskMsgs(itm::TTaskMsgEp<CServerMetricsMsg>* endpoint, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        CServerMetricsMsg* message = endpoint->Pop();
        if (message == nullptr) break;
        if (message->kind == CServerMetricsMsg::eRegister) {
            CServerMetricsSourceInfo info;
            bool taken = false;
            {
                btl::BTLCriticalSectionLock lock(m_params->pending->lock);
                if (!m_params->pending->infos.empty()) {
                    info = std::move(m_params->pending->infos.front());
                    m_params->pending->infos.pop_front();
                    taken = true;
                }
            }
            if (taken) {
                CServerMetricsSource source;
                source.category = info.category;
                source.name = info.name;
                source.created = info.created;
                source.data = CreateServerMetricsData(info.category);
                m_sources.push_back(std::move(source));
                m_byId[info.sourceId] = std::prev(m_sources.end());
            }
        } else if (message->kind == CServerMetricsMsg::eUnregister) {
            auto found = m_byId.find(message->sourceId);
            if (found != m_byId.end()) {
                m_sources.erase(found->second);
                m_byId.erase(found);
            }
        } else if (message->kind == CServerMetricsMsg::eUpdate) {
            auto found = m_byId.find(message->sourceId);
            if (found != m_byId.end() && found->second->data) {
                found->second->data->Update(message->metricId, message->value,
                                            static_cast<int32_t>(message->hour));
            }
        }
        message->Release();
    }
}

void CServerMetricsImpl::WriteReport() {
    const std::time_t now = std::time(nullptr);
    std::vector<CServerMetricsSource*> sources;
    for (CServerMetricsSource& source : m_sources) sources.push_back(&source);
    const std::string report =
        FormatServerMetricsReport(sources, LocalHour(now), LocalDateTimeText(now));
    const std::string base = nvlconst::GetFileLocationLogs() + m_params->processName;
    AppendServerMetricsReport(base + "_Metrics_Current.txt", base + "_Metrics_Archive.txt", report);
}
