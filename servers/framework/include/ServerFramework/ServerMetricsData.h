#pragma once

// The metric tables of the server metrics and the text report they are written to. A metric
// ID is its category plus its index in the category; each metric keeps, per local hour of the
// day with activity, the last and the highest value, at most 24 hours. Used on the metrics
// thread only.

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

enum EServerMetricCategory : uint32_t {
    eMetricsMsgDriver = 0x10000,
    eMetricsTaskThread = 0x20000,
    eMetricsMsgRouter = 0x30000,
};

enum EServerMetric : uint32_t {
    eMetricReadQueueSize = 0x10000,
    eMetricWriteQueueSize = 0x10001,
    eMetricReadQueueChunksInUse = 0x10002,
    eMetricReadQueueMaxChunksUsed = 0x10003,
    eMetricWriteQueueChunksInUse = 0x10004,
    eMetricWriteQueueMaxChunksUsed = 0x10005,
    eMetricMsgsPerSecRead = 0x10006,
    eMetricMsgsPerSecWrite = 0x10007,
    eMetricAvgCpu = 0x20000,
    eMetricNumTasks = 0x20001,
    eMetricMessages = 0x30000,
};

// "ReadQueueSize" ... or "Unknown".
const char* GetServerMetricName(uint32_t metricId);
// "MsgDriver", "TaskThread", "MsgRouter", or "Unknown".
const char* GetServerMetricCategoryName(uint32_t category);

struct ServerMetricHourBucket {
    int32_t hour = 0;
    uint64_t lastValue = 0;
    uint64_t highestValue = 0;
};

struct ServerMetricSlot {
    uint32_t metricId = 0;
    std::list<ServerMetricHourBucket> buckets;  // newest first, at most 24
};

// The metric table of one source.
class IServerMetricsDataImpl {
public:
    virtual void Update(uint32_t metricId, uint64_t value, int32_t hour) = 0;
    // Appends the metric blocks, lines ending in "\r\n".
    virtual void Write(std::string& out, int32_t currentHour) = 0;
    virtual ~IServerMetricsDataImpl() = default;
};

class CServerMetricsDataGenericImpl : public IServerMetricsDataImpl {
public:
    explicit CServerMetricsDataGenericImpl(const std::vector<uint32_t>& metricIds);
    CServerMetricsDataGenericImpl(const CServerMetricsDataGenericImpl&) = delete;
    CServerMetricsDataGenericImpl& operator=(const CServerMetricsDataGenericImpl&) = delete;

    void Update(uint32_t metricId, uint64_t value, int32_t hour) override;
    void Write(std::string& out, int32_t currentHour) override;

private:
    static void Roll(ServerMetricSlot& slot, int32_t hour);

    std::vector<ServerMetricSlot> m_slots;
};

// The table for `category`; null for a category without one.
std::unique_ptr<IServerMetricsDataImpl> CreateServerMetricsData(uint32_t category);

// One measured component as the metrics thread keeps it.
struct CServerMetricsSource {
    uint32_t category = 0;
    std::string name;
    std::string created;  // date-time text of the registration
    std::unique_ptr<IServerMetricsDataImpl> data;
};

// One report: the heading with `nowText`, then per category (MsgDriver, TaskThread,
// MsgRouter) its sources in the order given.
std::string FormatServerMetricsReport(const std::vector<CServerMetricsSource*>& sources,
                                      int32_t currentHour, const std::string& nowText);

// Appends `report` to `currentPath`, first renaming a current file larger than 10485760 bytes
// to `archivePath` (replacing it). A file that cannot be opened loses the report silently.
void AppendServerMetricsReport(const std::string& currentPath, const std::string& archivePath,
                               const std::string& report);
