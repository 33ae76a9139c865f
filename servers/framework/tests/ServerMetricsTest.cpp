// The server metrics: the hourly tables and the report layout, the roll-over of the current
// file, and the service with its thread (registrations before and after a start, updates,
// unknown sources, a dump request).

#include <ServerFramework/ServerMetrics.h>
#include <ServerFramework/ServerMetricsData.h>

#include <Brantel/BTLSignalWatch.h>
#include <PlexaroConst/NvlConst.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "LogCapture.h"

namespace {

// Asks for reports until the current file holds `text` (messages sent before a request may be
// handled after it, so one request may come too early); bounded.
std::string DumpUntil(const std::string& current, const std::string& text) {
    std::string report;
    for (int i = 0; i < 300 && report.find(text) == std::string::npos; ++i) {
        kill(getpid(), SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        report = plexaro::testing::ReadFile(current);
    }
    // The latest report only.
    const size_t last = report.rfind("Reported Generated: ");
    return last == std::string::npos ? report : report.substr(last);
}

std::string Written(IServerMetricsDataImpl& data, int32_t hour) {
    std::string out;
    data.Write(out, hour);
    return out;
}

TEST(ServerMetricsData, HourlyBucketsAndMaximum) {
    struct Case {
        const char* what;
        std::function<void(IServerMetricsDataImpl&)> updates;
        int32_t reportHour;
        std::string numTasksLines;  // the NumTasks block's bucket and maximum lines
    };
    const Case cases[] = {
        {"no value", [](auto&) {}, 15, "\t\t\tMaxValue: 0\r\n"},
        {"7 then 3 in one hour",
         [](auto& d) {
             d.Update(eMetricNumTasks, 7, 13);
             d.Update(eMetricNumTasks, 3, 13);
         },
         13, "\t\t\t13: 3  (7)\r\n\t\t\tMaxValue: 7\r\n"},
        {"report two hours later", [](auto& d) { d.Update(eMetricNumTasks, 4, 13); }, 15,
         "\t\t\t15: 0  (0)\r\n\t\t\t13: 4  (4)\r\n\t\t\tMaxValue: 4\r\n"},
        {"slot chosen by the low 16 bits", [](auto& d) { d.Update(0x10001, 9, 2); }, 2,
         "\t\t\t2: 9  (9)\r\n\t\t\tMaxValue: 9\r\n"},
        {"index outside the table", [](auto& d) { d.Update(0x20002, 9, 2); }, 2,
         "\t\t\tMaxValue: 0\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto data = CreateServerMetricsData(eMetricsTaskThread);
        ASSERT_NE(data, nullptr);
        c.updates(*data);
        const std::string text = Written(*data, c.reportHour);
        const std::string head = "\r\n\t\tMetric: NumTasks\r\n";
        const size_t at = text.find(head);
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(text.substr(at + head.size()), c.numTasksLines);
        EXPECT_EQ(text.rfind("\r\n\t\tMetric: AvgCpu\r\n", 0), 0u);
    }
}

TEST(ServerMetricsData, KeepsTheLatest24HoursWithActivity) {
    auto data = CreateServerMetricsData(eMetricsMsgRouter);
    ASSERT_NE(data, nullptr);
    for (int i = 0; i < 25; ++i) data->Update(eMetricMessages, 100 + i, i % 24);
    const std::string text = Written(*data, 0);
    // 25 hours with activity (hour 0 twice, a day apart): the first hour-0 bucket has gone.
    EXPECT_EQ(text.find("\t\t\t0: 100"), std::string::npos);
    EXPECT_NE(text.find("\t\t\t0: 124  (124)"), std::string::npos);
    EXPECT_NE(text.find("\t\t\t1: 101  (101)"), std::string::npos);
    EXPECT_NE(text.find("MaxValue: 124"), std::string::npos);
    EXPECT_EQ(CreateServerMetricsData(0x40000), nullptr);
    EXPECT_STREQ(GetServerMetricName(0x10007), "MsgsPerSecWrite");
    EXPECT_STREQ(GetServerMetricName(0x10008), "Unknown");
}

TEST(ServerMetricsData, ReportLayout) {
    EXPECT_EQ(FormatServerMetricsReport({}, 3, "05 Mar 2024 14:03:09"),
              "\r\n" + std::string(50, '_') +
                  "\r\n\r\nReported Generated: 05 Mar 2024 14:03:09\r\n\r\n"
                  "Category: MsgDriver\r\nCategory: TaskThread\r\nCategory: MsgRouter\r\n");

    CServerMetricsSource thread{eMetricsTaskThread, "Config Link42", "01 Jan 2025 00:00:01",
                                CreateServerMetricsData(eMetricsTaskThread)};
    CServerMetricsSource other{0x40000, "ignored", "x", nullptr};
    thread.data->Update(eMetricAvgCpu, 12, 3);
    EXPECT_EQ(FormatServerMetricsReport({&other, &thread}, 3, "t"),
              "\r\n" + std::string(50, '_') +
                  "\r\n\r\nReported Generated: t\r\n\r\n"
                  "Category: MsgDriver\r\nCategory: TaskThread\r\n"
                  "\r\n\tTaskThread Name: Config Link42\r\n\tCreated: 01 Jan 2025 00:00:01\r\n"
                  "\r\n\t\tMetric: AvgCpu\r\n\t\t\t3: 12  (12)\r\n\t\t\tMaxValue: 12\r\n"
                  "\r\n\t\tMetric: NumTasks\r\n\t\t\tMaxValue: 0\r\n"
                  "Category: MsgRouter\r\n");
}

TEST(ServerMetricsData, CurrentFileRollsOverPastTenMebibytes) {
    plexaro::testing::TempInstallation install;
    const std::string current = install.Path("m_Current.txt").string();
    const std::string archive = install.Path("m_Archive.txt").string();
    struct Case {
        uintmax_t size;
        bool rolled;
    };
    for (const Case& c : {Case{10485760, false}, Case{10485761, true}}) {
        SCOPED_TRACE(c.size);
        std::filesystem::remove(archive);
        { std::ofstream(current, std::ios::trunc); }
        std::filesystem::resize_file(current, c.size);
        AppendServerMetricsReport(current, archive, "report");
        EXPECT_EQ(std::filesystem::exists(archive), c.rolled);
        EXPECT_EQ(std::filesystem::file_size(current), c.rolled ? 6u : c.size + 6u);
    }
}

TEST(ServerMetrics, ServiceKeepsSourcesOnItsThread) {
    // The dump request must not reach a thread that would take its default action.
    ASSERT_TRUE(btl::BlockProcessSignals({SIGUSR1}));
    frameworktest::LogCapture log;
    nvlconst::DestroyInstance();
    CServerMetrics* metrics = CServerMetrics::Instance();
    EXPECT_EQ(metrics->RegisterSource(eMetricsTaskThread, "early"), 0u);

    metrics->Start("MetricsTest");
    ASSERT_TRUE(metrics->IsStarted());
    const uint32_t a = metrics->RegisterSource(eMetricsTaskThread, "Thread A");
    const uint32_t b = metrics->RegisterSource(eMetricsMsgDriver, "Driver B");
    EXPECT_NE(a, b);
    metrics->UpdateMetric(a, eMetricNumTasks, 5);
    metrics->UpdateMetric(0, eMetricNumTasks, 5);  // the early probe: unknown, ignored
    metrics->UnregisterSource(b);
    metrics->UnregisterSource(999);

    const std::string current = nvlconst::GetFileLocationLogs() + "MetricsTest_Metrics_Current.txt";
    std::string report = DumpUntil(current, "MaxValue: 5\r\n");
    EXPECT_NE(report.find("\tTaskThread Name: Thread A\r\n"), std::string::npos);
    EXPECT_NE(report.find("\r\n\t\t\tMaxValue: 5\r\n"), std::string::npos);
    EXPECT_EQ(report.find("Driver B"), std::string::npos);

    // A restarted service begins without sources.
    metrics->Stop();
    EXPECT_FALSE(metrics->IsStarted());
    metrics->Start("MetricsTest");
    std::filesystem::remove(current);
    report = DumpUntil(current, "Category: MsgRouter");
    EXPECT_EQ(report.find("Thread A"), std::string::npos);
    EXPECT_NE(report.find("Category: MsgRouter"), std::string::npos);
    metrics->Stop();
    CServerMetrics::DestroyInstance();
    nvlconst::DestroyInstance();
}

}  // namespace
