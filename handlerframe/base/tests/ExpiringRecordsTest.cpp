// Expiring records on a live data model with a driven clock: one timer tick is one second.

#include <HandlerFrame/ExpiringRecords.h>
#include <PlexaroCore/DataModel.h>
#include <PlexaroTesting/LogCapture.h>
#include <PlexaroTesting/ManualClock.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

namespace {

using nvlhand::CExpiringRecords;
using plexaro::testing::LogCapture;

struct XactCounter : nvldata::IDataChangeXact {
    int begun = 0;
    nvldata::CDataXactInfo::EXactType lastType = nvldata::CDataXactInfo::type_Unknown;
    void OnXactBegin(const nvldata::CData& data) override {
        ++begun;
        lastType = data.GetXactInfo().GetType();
    }
    void OnXactEnding(const nvldata::CData&) override {}
    void OnXactEnded(const nvldata::CData&) override {}
};

struct ExpiringRecordsFixture : ::testing::Test {
    LogCapture log;
    nvldata::CData data{true};
    nvldata::CHandler& handler = data.Handlers().Add("H");
    std::uint64_t layer0 = handler.AllocateLayer("Outgoing Data");
    std::uint64_t layer1 = handler.AllocateLayer("Incoming Data");
    nvldata::CRecordSet& recordSet = handler.RecordSets().Add("Quotes");
    // The real time at first: records present at construction are stamped before the clock is
    // replaced.
    plexaro::testing::ManualClock clock{btl::SystemClock().GetUtcTime_ms()};
    std::unique_ptr<CExpiringRecords> expiring;

    ExpiringRecordsFixture() { recordSet.FieldDefs().Add("BID"); }

    void Watch(std::uint64_t minutes) {
        expiring = std::make_unique<CExpiringRecords>(recordSet, layer1, minutes);
        expiring->SetClock(&clock);
    }
    void Add(const std::string& name) {
        nvldata::CScopedDataXact xact(data, nvldata::CDataXactInfo::type_DataUpdate);
        recordSet.Records().Add(name);
    }
    void Write(const std::string& name, const std::string& value, std::uint64_t layer) {
        nvldata::CScopedDataXact xact(data, nvldata::CDataXactInfo::type_DataUpdate);
        recordSet.Records().GetByName(name).GetField("BID").SetValueASCIIString(layer, value);
    }
    bool Has(const std::string& name) const { return recordSet.Records().FindByName(name); }
    // One second passes and the timer ticks.
    void Second() {
        clock.Advance_s(1);
        expiring->OnTimerTick();
    }
    // Seconds until the record is gone; -1 when it outlives `limit` seconds.
    int SecondsUntilRemoved(const std::string& name, int limit) {
        for (int s = 1; s <= limit; ++s) {
            Second();
            if (!Has(name)) return s;
        }
        return -1;
    }
};

TEST_F(ExpiringRecordsFixture, AnUnchangedRecordGoesAtTheFirstSweepAfterItsPeriod) {
    Watch(1);
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_INFO,
                           "Records added to record set [Quotes] will be removed if they do not "
                           "update for [1] minutes."));
    Add("EUR");
    // The tick counting starts with EUR; USD arrives half a minute later.
    for (int s = 0; s < 30; ++s) Second();
    Add("USD");
    const int eur = SecondsUntilRemoved("EUR", 200) + 30;
    EXPECT_GT(eur, 60);
    EXPECT_LE(eur, 122);
    EXPECT_TRUE(Has("USD"));
    const int usd = SecondsUntilRemoved("USD", 200) + (eur - 30);
    EXPECT_GT(usd, 60);
    EXPECT_LE(usd, 122);
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_INFO,
                           "Record [EUR] in Record Set [Quotes] has expired and will be removed."));
}

TEST_F(ExpiringRecordsFixture, ChangesOnTheWatchedLayerKeepARecordAlive) {
    Watch(1);
    Add("EUR");
    Add("GBP");
    for (int s = 1; s <= 600; ++s) {
        Second();
        if (s % 30 == 0) {
            Write("EUR", std::to_string(s), layer1);
            if (Has("GBP")) Write("GBP", std::to_string(s), layer0);  // not the watched layer
        }
    }
    EXPECT_TRUE(Has("EUR"));
    EXPECT_FALSE(Has("GBP"));
}

TEST_F(ExpiringRecordsFixture, ANewPeriodCountsFromTheChange) {
    Watch(1440);
    Add("EUR");
    for (int s = 0; s < 1000; ++s) Second();
    EXPECT_TRUE(Has("EUR"));
    expiring->SetExpiryTime(1);
    EXPECT_EQ(1, log.Count(btl::LOG_LEVEL_MESG,
                           "Record expiry period for record set [Quotes] changed from [1440] to "
                           "[1] minutes."));
    const int after = SecondsUntilRemoved("EUR", 200);
    EXPECT_GT(after, 60);
    EXPECT_LE(after, 122);
}

TEST_F(ExpiringRecordsFixture, AnEmptyRecordSetNeverSweepsAndItsFirstRecordStartsTheCount) {
    Watch(0);
    XactCounter xacts;
    data.GetChangeNotifier().RegisterXact(xacts);
    for (int s = 0; s < 500; ++s) Second();
    EXPECT_EQ(0, xacts.begun);
    Add("EUR");
    // Expired a second later (period 0), removed on the 61st tick after it arrived.
    for (int s = 0; s < 60; ++s) Second();
    EXPECT_TRUE(Has("EUR"));
    Second();
    EXPECT_FALSE(Has("EUR"));
    data.GetChangeNotifier().DeregisterXact(xacts);
}

TEST_F(ExpiringRecordsFixture, ExpiredRecordsGoInOneDataUpdateTransaction) {
    Add("AUD");  // there before the watcher: it gets an expiry time too
    Watch(1);
    Add("EUR");
    Add("USD");
    Add("JPY");
    for (int s = 0; s < 30; ++s) Second();
    Write("JPY", "1", layer1);
    XactCounter xacts;
    data.GetChangeNotifier().RegisterXact(xacts);
    for (int s = 0; s < 31; ++s) Second();
    EXPECT_EQ(1, xacts.begun);
    EXPECT_EQ(nvldata::CDataXactInfo::type_DataUpdate, xacts.lastType);
    EXPECT_EQ(0u + 1, recordSet.Records().GetCount());
    EXPECT_TRUE(Has("JPY"));
    EXPECT_EQ(3, log.Count(btl::LOG_LEVEL_INFO, "has expired and will be removed."));
    data.GetChangeNotifier().DeregisterXact(xacts);
}

TEST_F(ExpiringRecordsFixture, ACopyListensToNothingAndTheOriginalStillWorks) {
    Watch(1);
    Add("EUR");
    {
        CExpiringRecords copy(*expiring);
        EXPECT_EQ(&recordSet, copy.GetRecordSet());
    }
    Add("USD");
    for (int s = 0; s < 122; ++s) Second();
    EXPECT_EQ(0u, recordSet.Records().GetCount());
}

}  // namespace
