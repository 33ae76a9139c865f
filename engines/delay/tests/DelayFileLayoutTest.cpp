// The bytes of delay files as written, and how files that are not what they claim are refused.

#include <gtest/gtest.h>

#include <regex>

#include "Brantel/BTLChecksum.h"
#include "DelayTestSupport.h"
#include "PlexaroTesting/TempInstallation.h"

namespace delaytest {
namespace {

class DelayFileLayoutTest : public ::testing::Test {
protected:
    fs::path Folder() const { return m_home.Path("delay"); }

    // An engine on the test folder, period 10 s, read by the manual clock.
    std::unique_ptr<CDelayKit> Engine() {
        auto kit = std::make_unique<CDelayKit>();
        kit->SetClock(&m_clock);
        EXPECT_TRUE(kit->Initialise(Folder().string(), "RS7_", &m_callback));
        kit->SetDelayPeriod(10);
        return kit;
    }

    plexaro::testing::TempInstallation m_home;
    LogCapture m_log;
    ManualClock m_clock{At(10, 0, 0, 200)};
    RecordingCallback m_callback;
};

TEST_F(DelayFileLayoutTest, HeaderAndItemsAreWrittenByteForByte) {
    {
        auto kit = Engine();
        ASSERT_TRUE(Delay(*kit, "abc"));
        m_clock.Set(At(10, 0, 0, 900));
        ASSERT_TRUE(Delay(*kit, "hello"));
    }
    const auto files = DelayFiles(Folder());
    ASSERT_EQ(files.size(), 1u);

    // "<prefix><seconds since 1970><milliseconds, 3 digits><random 1..1000, 3+ digits>.nvldelay"
    const std::string name = files[0].filename().string();
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(name, parts, std::regex(R"(RS7_(\d+)(\d{3})(\d{3,4})\.nvldelay)")))
        << name;
    const uint64_t seconds = (At(10, 0, 0) / kFileTimeUnitsPerSecond) - kFileTimeEpochOffsetSeconds;
    EXPECT_EQ(parts[1].str(), std::to_string(seconds));
    EXPECT_EQ(parts[2].str(), "200");
    const int random = std::stoi(parts[3].str());
    EXPECT_GE(random, 1);
    EXPECT_LE(random, 1000);

    const std::string bytes = ReadBytes(files[0]);
    ASSERT_EQ(bytes.size(), 10'485'760u);
    EXPECT_EQ(bytes.substr(0, 16), "TARVOLDNVL4DELAY");
    EXPECT_EQ(Load<uint64_t>(bytes, 16), 1u);
    EXPECT_EQ(Load<uint64_t>(bytes, 24), At(10, 0, 0, 200));
    EXPECT_EQ(bytes[32], 1);
    EXPECT_EQ(bytes.substr(33, 7), std::string(7, '\0'));
    EXPECT_EQ(Load<uint64_t>(bytes, 40), 56u + (3 + 36) + (5 + 36));
    EXPECT_EQ(bytes.substr(48, 4), std::string(4, '\0'));
    uint32_t check = 0;
    btl::Checksum(bytes.data(), 52, &check);
    EXPECT_EQ(Load<uint32_t>(bytes, 52), check);

    // The FILETIME rule: (seconds since 1970 + 11644473600) x 10^7 + ns / 100.
    EXPECT_EQ(Load<uint64_t>(bytes, 24),
              (seconds + 11'644'473'600ull) * 10'000'000ull + 2'000'000u);

    struct Item {
        size_t at;
        uint64_t inserted;
        std::string data;
    };
    for (const Item& item :
         {Item{56, At(10, 0, 0, 200), "abc"}, Item{95, At(10, 0, 0, 900), "hello"}}) {
        SCOPED_TRACE(item.data);
        EXPECT_EQ(Load<uint64_t>(bytes, item.at), item.inserted);
        EXPECT_EQ(bytes.substr(item.at + 8, 8), std::string(8, '\0'));  // pending, then zero
        EXPECT_EQ(Load<uint64_t>(bytes, item.at + 16), item.data.size());
        EXPECT_EQ(bytes.substr(item.at + 24, item.data.size()), item.data);
        btl::Checksum(item.data.data(), item.data.size(), &check);
        EXPECT_EQ(Load<uint32_t>(bytes, item.at + 24 + item.data.size()), check);
    }
}

TEST_F(DelayFileLayoutTest, ReleasingSetsTheExpiredFlagInPlace) {
    {
        auto kit = Engine();
        ASSERT_TRUE(Delay(*kit, "abc"));
        m_clock.Set(At(10, 0, 1));
        ASSERT_TRUE(Delay(*kit, "def"));
        m_clock.Set(At(10, 0, 10, 200));
        kit->TimerTick();
        ASSERT_EQ(m_callback.All(), std::vector<std::string>{"abc"});
    }
    const std::string bytes = ReadBytes(DelayFiles(Folder()).at(0));
    EXPECT_EQ(bytes[56 + 8], 1);
    EXPECT_EQ(bytes[95 + 8], 0);
}

TEST_F(DelayFileLayoutTest, LargestBlockThatFitsAnEmptyFile) {
    struct Case {
        uint64_t size;
        bool stored;
    };
    for (const Case& c : {Case{10'485'669, true}, Case{10'485'670, false}}) {
        SCOPED_TRACE(c.size);
        m_log.Clear();
        const fs::path folder = Folder() / std::to_string(c.size);
        CDelayKit kit;
        kit.SetClock(&m_clock);
        ASSERT_TRUE(kit.Initialise(folder.string(), "big", &m_callback));
        const std::vector<unsigned char> block(c.size, 0x5a);
        EXPECT_EQ(kit.DelayData(block.data(), block.size()), c.stored);
        EXPECT_EQ(m_log.Count(btl::LOG_LEVEL_ERROR,
                              "Delay data is too big to persist [" + std::to_string(c.size) + "]"),
                  c.stored ? 0 : 1);
        // Either way the new file is the active one and takes the next (small) block.
        ASSERT_EQ(kit.GetFileCount(), 1u);
        EXPECT_EQ(kit.GetPendingCount(), c.stored ? 1u : 0u);
        if (!c.stored) {
            EXPECT_TRUE(Delay(kit, "small"));
            EXPECT_EQ(kit.GetFileCount(), 1u);
        }
    }
}

// How a restore treats a file that is not a usable delay file: left alone or deleted.
TEST_F(DelayFileLayoutTest, RestoreRefusesForeignAndDamagedFiles) {
    struct Case {
        const char* name;
        void (*spoil)(std::string& bytes);
        const char* message;
        bool deleted;
    };
    const Case cases[] = {
        {"40 bytes", [](std::string& b) { b.resize(40); }, "has an unrecognised header", false},
        {"signature", [](std::string& b) { b[3] = 'x'; }, "has an unrecognised type", false},
        {"version 2", [](std::string& b) { Store<uint64_t>(b, 16, 2); },
         "has an invalid version type", false},
        {"header check", [](std::string& b) { b[52] ^= 1; }, "failed checksum check", true},
        {"second item", [](std::string& b) { b[95 + 24] ^= 1; }, "encountered a corrupt item",
         true},
        {"item length", [](std::string& b) { Store<uint64_t>(b, 95 + 16, ~0ull); },
         "encountered a corrupt item", true},
        {"zero bytes", [](std::string& b) { b.clear(); }, "is zero bytes in length", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Folder());
        {
            auto kit = Engine();
            ASSERT_TRUE(Delay(*kit, "abc"));
            ASSERT_TRUE(Delay(*kit, "hello"));
        }
        const fs::path file = DelayFiles(Folder()).at(0);
        std::string bytes = ReadBytes(file);
        c.spoil(bytes);
        WriteBytes(file, bytes);

        m_log.Clear();
        m_callback.batches.clear();
        auto kit = Engine();
        EXPECT_EQ(m_log.Count(btl::LOG_LEVEL_ERROR, c.message), 1);
        EXPECT_EQ(kit->GetFileCount(), 0u);
        EXPECT_EQ(fs::exists(file), !c.deleted);
        EXPECT_EQ(
            m_log.Count(btl::LOG_LEVEL_MESG, "Deleted delay data file [" + file.string() + "]."),
            c.deleted ? 1 : 0);
        if (!c.deleted) {
            EXPECT_EQ(ReadBytes(file), bytes);  // a refused file is never modified
        }
        m_clock.Set(At(11, 0, 0));
        kit->TimerTick();
        EXPECT_TRUE(m_callback.batches.empty());  // not even the first, intact item
        m_clock.Set(At(10, 0, 0, 200));
    }
}

}  // namespace
}  // namespace delaytest
