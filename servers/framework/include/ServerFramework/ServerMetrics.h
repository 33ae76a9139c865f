#pragma once

// Server metrics: per measured component (a source) a handful of counters with a history by
// hour of the day, kept by a thread of their own and written to
// "<logs>/<process>_Metrics_Current.txt" each time the process receives SIGUSR1 (the dump
// request; rolled over to "..._Metrics_Archive.txt" past 10 MiB).
//
// Components hold a probe (TServerMetricsProbe); registrations, removals and values travel as
// pooled inter-task messages to the metrics thread, so senders never wait for it. While the
// service is not started every operation costs one flag test.
//
// SIGUSR1 must be blocked in every thread of the process (btl::BlockProcessSignals in main,
// before any thread starts), or it ends the process.
//
// Threads: Start and Stop on the controlling thread (start-up, shutdown); the rest on any.

#include <Brantel/BTLCriticalSection.h>
#include <Brantel/BTLSingleton.h>
#include <Brantel/BTLTick.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "ServerFramework/ServerMetricsData.h"
#include "ServerFramework/TaskMsg.h"

namespace btl {
template <class T>
class BTLThreadT;
}

class CServerMetricsMsg : public itm::TTaskMsgBase<CServerMetricsMsg> {
public:
    enum EKind : uint32_t { eRegister = 0, eUnregister = 1, eUpdate = 2 };

    static const char* GetTypeName() { return "CServerMetricsMsg"; }
    void CopyContentFrom(const CServerMetricsMsg& other) {
        kind = other.kind;
        sourceId = other.sourceId;
        metricId = other.metricId;
        value = other.value;
        hour = other.hour;
    }

    uint32_t kind = 0;
    uint32_t sourceId = 0;
    uint32_t metricId = 0;
    uint64_t value = 0;
    uint32_t hour = 0;
};

struct CServerMetricsSourceInfo {
    uint32_t category = 0;
    uint32_t sourceId = 0;
    std::string name;
    std::string created;
};

// The registrations made but not yet taken by the metrics thread.
struct CServerMetricsPending {
    uint32_t nextId = 1;
    std::list<CServerMetricsSourceInfo> infos;
    btl::BTLCriticalSection lock;
};

class CServerMetricsImpl;

class CServerMetrics : public btl::BTLSingleton<CServerMetrics> {
    friend class btl::BTLSingleton<CServerMetrics>;
    CServerMetrics();

public:
    static constexpr uint32_t c_startTimeoutMs = 30000;
    static constexpr uint32_t c_stopGraceMs = 30000;

    ~CServerMetrics() override;

    // Starts the metrics thread for `processName` and returns once it is ready.
    void Start(const char* processName);
    void Stop();
    bool IsStarted() const { return m_started.load(std::memory_order_relaxed); }

    // The new source's ID; 0 when not started.
    uint32_t RegisterSource(uint32_t category, const char* name);
    void UnregisterSource(uint32_t sourceId);
    void UpdateMetric(uint32_t sourceId, uint32_t metricId, uint64_t value);

private:
    void Send(uint32_t kind, uint32_t sourceId, uint32_t metricId, uint64_t value, uint32_t hour);

    std::atomic<bool> m_started{false};
    std::unique_ptr<btl::BTLThreadT<CServerMetricsImpl>> m_thread;
    CServerMetricsPending m_pending;
    itm::TTaskMsgPool<CServerMetricsMsg> m_pool;
    itm::TTaskMsgRouter<CServerMetricsMsg> m_router;
};

// The base of every probe; T is the measured object. The owner registers the probe when the
// object comes into service, calls Sample from its periodic work as often as it likes (Collect
// runs at most once per sampling interval), and unregisters it when the object goes away.
template <class T>
class TServerMetricsProbe {
public:
    TServerMetricsProbe(uint32_t category, uint32_t samplingInterval_ms)
        : m_category(category), m_samplingIntervalMs(samplingInterval_ms) {}
    virtual ~TServerMetricsProbe() = default;

    void Register(const char* name) {
        CServerMetrics* metrics = CServerMetrics::Instance();
        if (metrics->IsStarted()) m_sourceId = metrics->RegisterSource(m_category, name);
    }
    void Unregister() {
        CServerMetrics* metrics = CServerMetrics::Instance();
        if (metrics->IsStarted()) metrics->UnregisterSource(m_sourceId);
    }
    void Sample(T& object) {
        if (!CServerMetrics::Instance()->IsStarted()) return;
        if (btl::TickDiff(btl::GetTickCount(), m_lastSampleTick) <= m_samplingIntervalMs) return;
        const uint32_t now = btl::GetTickCount();
        Collect(object, btl::TickDiff(now, m_lastSampleTick));
        m_lastSampleTick = now;
    }
    uint32_t GetSourceId() const { return m_sourceId; }

protected:
    virtual void Collect(T& object, uint32_t elapsed_ms) = 0;
    void Update(uint32_t metricId, uint64_t value) {
        CServerMetrics::Instance()->UpdateMetric(m_sourceId, metricId, value);
    }

private:
    uint32_t m_category;
    uint32_t m_lastSampleTick = 0;
    uint32_t m_samplingIntervalMs;
    uint32_t m_sourceId = 0;
};
