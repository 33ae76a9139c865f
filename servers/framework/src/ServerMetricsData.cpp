#include "ServerFramework/ServerMetricsData.h"

#include <cstdio>
#include <filesystem>

namespace {

constexpr size_t c_maxBuckets = 24;
constexpr uintmax_t c_rollOverBytes = 10485760;

struct MetricRow {
    uint32_t id;
    const char* name;
};

constexpr MetricRow c_metrics[] = {
    {eMetricReadQueueSize, "ReadQueueSize"},
    {eMetricWriteQueueSize, "WriteQueueSize"},
    {eMetricReadQueueChunksInUse, "ReadQueueChunksInUse"},
    {eMetricReadQueueMaxChunksUsed, "ReadQueueMaxChunksUsed"},
    {eMetricWriteQueueChunksInUse, "WriteQueueChunksInUse"},
    {eMetricWriteQueueMaxChunksUsed, "WriteQueueMaxChunksUsed"},
    {eMetricMsgsPerSecRead, "MsgsPerSecRead"},
    {eMetricMsgsPerSecWrite, "MsgsPerSecWrite"},
    {eMetricAvgCpu, "AvgCpu"},
    {eMetricNumTasks, "NumTasks"},
    {eMetricMessages, "Messages"},
};

constexpr uint32_t c_categories[] = {eMetricsMsgDriver, eMetricsTaskThread, eMetricsMsgRouter};

}  // namespace

const char* GetServerMetricName(uint32_t metricId) {
    for (const MetricRow& row : c_metrics) {
        if (row.id == metricId) return row.name;
    }
    return "Unknown";
}

const char* GetServerMetricCategoryName(uint32_t category) {
    switch (category) {
        case eMetricsMsgDriver:
            return "MsgDriver";
        case eMetricsTaskThread:
            return "TaskThread";
        case eMetricsMsgRouter:
            return "MsgRouter";
        default:
            return "Unknown";
    }
}

CServerMetricsDataGenericImpl::CServerMetricsDataGenericImpl(const std::vector<uint32_t>& ids) {
    m_slots.resize(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) m_slots[i].metricId = ids[i];
}

void CServerMetricsDataGenericImpl::Roll(ServerMetricSlot& slot, int32_t hour) {
    if (slot.buckets.empty() || slot.buckets.front().hour == hour) return;
    slot.buckets.push_front(ServerMetricHourBucket{hour, 0, 0});
    if (slot.buckets.size() > c_maxBuckets) slot.buckets.pop_back();
}

void CServerMetricsDataGenericImpl::Update(uint32_t metricId, uint64_t value, int32_t hour) {
    const size_t index = metricId & 0xFFFF;
    if (index >= m_slots.size()) return;
    ServerMetricSlot& slot = m_slots[index];
    Roll(slot, hour);
    if (slot.buckets.empty()) slot.buckets.push_front(ServerMetricHourBucket{hour, 0, 0});
    ServerMetricHourBucket& bucket = slot.buckets.front();
    bucket.lastValue = value;
    if (value > bucket.highestValue) bucket.highestValue = value;
}

void CServerMetricsDataGenericImpl::Write(std::string& out, int32_t currentHour) {
    for (ServerMetricSlot& slot : m_slots) {
        Roll(slot, currentHour);
        out += "\r\n\t\tMetric: ";
        out += GetServerMetricName(slot.metricId);
        out += "\r\n";
        uint64_t maximum = 0;
        for (const ServerMetricHourBucket& bucket : slot.buckets) {
            out += "\t\t\t" + std::to_string(bucket.hour) + ": " +
                   std::to_string(bucket.lastValue) + "  (" + std::to_string(bucket.highestValue) +
                   ")\r\n";
            if (bucket.highestValue > maximum) maximum = bucket.highestValue;
        }
        out += "\t\t\tMaxValue: " + std::to_string(maximum) + "\r\n";
    }
}

std::unique_ptr<IServerMetricsDataImpl> CreateServerMetricsData(uint32_t category) {
    std::vector<uint32_t> ids;
    for (const MetricRow& row : c_metrics) {
        if ((row.id & 0xFFFF0000u) == category) ids.push_back(row.id);
    }
    if (ids.empty()) return nullptr;
    return std::make_unique<CServerMetricsDataGenericImpl>(ids);
}

std::string FormatServerMetricsReport(const std::vector<CServerMetricsSource*>& sources,
                                      int32_t currentHour, const std::string& nowText) {
    std::string out =
        "\r\n" + std::string(50, '_') + "\r\n\r\nReported Generated: " + nowText + "\r\n\r\n";
    for (uint32_t category : c_categories) {
        const char* categoryName = GetServerMetricCategoryName(category);
        out += "Category: ";
        out += categoryName;
        out += "\r\n";
        for (CServerMetricsSource* source : sources) {
            if (source->category != category) continue;
            out += "\r\n\t";
            out += categoryName;
            out += " Name: " + source->name + "\r\n\tCreated: " + source->created + "\r\n";
            if (source->data) source->data->Write(out, currentHour);
        }
    }
    return out;
}

void AppendServerMetricsReport(const std::string& currentPath, const std::string& archivePath,
                               const std::string& report) {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(currentPath, error);
    if (!error && size > c_rollOverBytes) {
        std::filesystem::remove(archivePath, error);
        std::filesystem::rename(currentPath, archivePath, error);
    }
    std::FILE* file = std::fopen(currentPath.c_str(), "ab");
    if (file == nullptr) return;
    std::fwrite(report.data(), 1, report.size(), file);
    std::fclose(file);
}
