// Date-times written by one process and read by another (in another local time zone) keep their
// instant and their zone: the child reads the parent's stream bytes and writes them again, and
// the parent reads the child's bytes back.

#include <gtest/gtest.h>

#include <PlexaroTesting/ChildProcess.h>
#include <PlexaroTesting/TempInstallation.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ValueTestSupport.h"

using nvldata::CValue;
using namespace boost::posix_time;
using boost::gregorian::date;
using boost::local_time::local_date_time;

namespace {

constexpr const char* c_inVariable = "PLEXARO_TEST_DATETIME_IN";
constexpr const char* c_outVariable = "PLEXARO_TEST_DATETIME_OUT";

std::vector<CValue> ReadValues(const std::string& bytes) {
    std::vector<CValue> values;
    btl::TBTLBinaryInStream<btl::TBTLBinaryReaderBuffer> in(
        reinterpret_cast<const unsigned char*>(bytes.data()),
        reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size());
    while (in.GetRemaining() > 0) {
        values.emplace_back();
        values.back().Stream(in);
    }
    return values;
}

void WriteValues(const std::vector<CValue>& values, const std::filesystem::path& path) {
    btl::TBTLBinaryOutStream<btl::TBTLBinaryWriterBuffer> out;
    for (const CValue& v : values) v.Stream(out);
    const std::vector<unsigned char> bytes = out.CopyBuffer();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (m_old.empty()) {
            unsetenv(m_name);
        } else {
            setenv(m_name, m_old.c_str(), 1);
        }
    }

private:
    const char* m_name;
    std::string m_old;
};

// The child's half; it runs only when the parent test starts this binary for it.
TEST(DateTimeCrossProcess, ChildSide) {
    const char* in = std::getenv(c_inVariable);
    const char* out = std::getenv(c_outVariable);
    if (in == nullptr || out == nullptr) GTEST_SKIP() << "runs as the child of CrossesProcesses";
    WriteValues(ReadValues(plexaro::testing::ReadFile(in)), out);
}

TEST(DateTimeCrossProcess, CrossesProcesses) {
    plexaro::testing::TempInstallation installation;
    const std::vector<const char*> zones = {nullptr, "EST-5EDT,M3.2.0,M11.1.0", "IST+05:30",
                                            "NST-03:30NDT,M3.2.0,M11.1.0"};
    const std::vector<ptime> instants = {
        ptime(date(2024, 1, 5), time_duration(14, 3, 7) + microseconds(250000)),
        ptime(date(2024, 7, 5), hours(14)),
        ptime(date(2024, 11, 3), time_duration(5, 30, 0)),  // 01:30 EDT, then again in EST
    };
    std::vector<CValue> originals;
    for (const char* zone : zones) {
        for (const ptime& utc : instants) {
            originals.emplace_back(local_date_time(utc, zone ? valuetest::Zone(zone) : nullptr));
        }
    }
    const auto in = installation.Path("values.bin");
    const auto out = installation.Path("values-again.bin");
    WriteValues(originals, in);

    std::optional<int> code;
    {
        const ScopedVariable inVariable(c_inVariable, in.string());
        const ScopedVariable outVariable(c_outVariable, out.string());
        const ScopedVariable zone("TZ", "Asia/Tokyo");
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        plexaro::testing::ChildProcess child(
            self, {self, "--gtest_filter=DateTimeCrossProcess.ChildSide"});
        code = child.Wait(std::chrono::seconds(60));
    }
    ASSERT_EQ(code, 0);

    const std::vector<CValue> copies = ReadValues(plexaro::testing::ReadFile(out));
    ASSERT_EQ(copies.size(), originals.size());
    for (std::size_t i = 0; i < copies.size(); ++i) {
        EXPECT_EQ(copies[i].GetDateTime().utc_time(), originals[i].GetDateTime().utc_time())
            << originals[i].GetRawString();
        EXPECT_EQ(copies[i].GetRawString(), originals[i].GetRawString());
        EXPECT_EQ(copies[i].GetTimestamp(), originals[i].GetTimestamp());
    }
}

}  // namespace
