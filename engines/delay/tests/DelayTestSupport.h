#pragma once

// Shared pieces of the delay engine tests: a clock moved by hand, a recording callback, a log
// capture, and raw access to the bytes of a delay file.

#include <PlexaroTesting/LogCapture.h>
#include <PlexaroTesting/ManualClock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Brantel/BTLLogging.h"
#include "DelayKit/DelayKit.h"

namespace delaytest {

using namespace nvl::delayengine;
namespace fs = std::filesystem;

// The FILETIME of a UTC date and time with milliseconds.
inline uint64_t Utc(int year, int month, int day, int hour, int minute, int second, int ms = 0) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return UnixTimeToFileTime(timegm(&t), static_cast<uint32_t>(ms) * 1'000'000u);
}

// 17 December 2026 at hh:mm:ss.mmm UTC.
inline uint64_t At(int hour, int minute, int second, int ms = 0) {
    return Utc(2026, 12, 17, hour, minute, second, ms);
}

// The shared manual clock, set by FILETIME.
class ManualClock : public plexaro::testing::ManualClock {
public:
    explicit ManualClock(uint64_t now) { Set(now); }
    void Set(uint64_t now) { SetUtc_ns(FileTimeToUnixTime_ns(now)); }
};

// Each OnDelayExpired call as the list of block texts it carried.
class RecordingCallback : public IDelayKitCallback {
public:
    void OnDelayExpired(const std::vector<CDelayDataItem*>& items) override {
        std::vector<std::string> batch;
        for (const CDelayDataItem* item : items) {
            batch.emplace_back(reinterpret_cast<const char*>(item->GetData()),
                               static_cast<size_t>(item->GetDataSize()));
        }
        batches.push_back(batch);
    }
    // Every released block in release order.
    std::vector<std::string> All() const {
        std::vector<std::string> out;
        for (const auto& batch : batches) out.insert(out.end(), batch.begin(), batch.end());
        return out;
    }
    std::vector<std::vector<std::string>> batches;
};

// The process log while it lives (fatal entries return as errors).
struct LogCapture : ::plexaro::testing::LogCapture {
    LogCapture() : ::plexaro::testing::LogCapture("delaytest") {}
};

inline bool Delay(CDelayKit& kit, const std::string& text) {
    return kit.DelayData(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// The delay files of a folder, in name order.
inline std::vector<fs::path> DelayFiles(const fs::path& folder) {
    std::vector<fs::path> out;
    if (!fs::exists(folder)) return out;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".nvldelay") out.push_back(entry.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

inline std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

template <class T>
T Load(const std::string& bytes, size_t at) {
    T value{};
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

template <class T>
void Store(std::string& bytes, size_t at, T value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

}  // namespace delaytest
