// The registry settings of input persistence and the flushing helpers.
#include <Brantel/BTLRegistryKey.h>
#include <unistd.h>

#include "HandlerFrame/InputPersistSettings.h"
#include "HandlerFrame/PersistenceFlushers.h"
#include "PersistTestSupport.h"

namespace persisttest {
namespace {

class SettingsTest : public PersistTest {
protected:
    btl::BTLRegistryKey Key() {
        return btl::BTLRegistryKey(btl::HKEY_LOCAL_MACHINE, nvlconst::GetHandlerRegKey("H1"), true,
                                   true);
    }
};

TEST_F(SettingsTest, ValuesAreReadAndOutOfRangeValuesFallBackToDefaults) {
    struct Case {
        std::uint32_t rowSize;
        std::uint32_t rows;
        const char* scale;
        std::uint32_t expectRowSize, expectRows;
        double expectScale;
        std::uint32_t expectThreshold;
        bool rangeWarning, scaleWarning;
    } cases[] = {
        {512, 4, "1.5", 512, 4, 1.5, 100, false, false},
        {255, 4, "1.5", 1024, 2, 2.0, 2500, true, false},
        {32769, 4, "1.5", 1024, 2, 2.0, 2500, true, false},
        {512, 1, "1.5", 1024, 2, 2.0, 2500, true, false},
        {512, 2, "2.5", 1024, 2, 2.0, 2500, true, false},
        {512, 2, "abc", 512, 2, 2.0, 100, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rowSize);
        LogCapture::Entries().clear();
        {
            btl::BTLRegistryKey key = Key();
            key.WriteDWORD(c.rowSize, "PersistenceRowSizeBytes");
            key.WriteDWORD(c.rows, "PersistenceNumRows");
            key.WriteString(c.scale, "PersistenceScaleFactor");
            key.WriteDWORD(100, "PersistenceScaleFactorThresholdKB");
            key.WriteDWORD(40, "PersistenceTimesliceMilliseconds");
        }
        const SInputPersistSettings s = ReadInputPersistSettings("H1");
        EXPECT_EQ(s.rowSizeBytes, c.expectRowSize);
        EXPECT_EQ(s.numRows, c.expectRows);
        EXPECT_DOUBLE_EQ(s.scaleFactor, c.expectScale);
        EXPECT_EQ(s.scaleThresholdKB, c.expectThreshold);
        EXPECT_EQ(s.timesliceMs, 40u);
        EXPECT_EQ(Logged("At least one persistence setting is out of range."), c.rangeWarning);
        EXPECT_EQ(Logged("Invalid details provided for persistence file scaling factor."),
                  c.scaleWarning);
    }
}

TEST_F(SettingsTest, OldSettingsUseThePageSizeAndAMissingKeyTheDefaults) {
    const SInputPersistSettings none = ReadInputPersistSettings("NOKEY");
    EXPECT_EQ(none.rowSizeBytes, 1024u);
    EXPECT_EQ(none.numRows, 2u);
    EXPECT_EQ(none.timesliceMs, 100u);
    EXPECT_TRUE(Logged("Unable to open handler registry key - using default persistence settings"));
    {
        btl::BTLRegistryKey key = Key();
        key.WriteBool(1, "UseOldPersistenceSettings");
        key.WriteDWORD(4096 * 2, "PersistenceRowSizeBytes");
    }
    const SInputPersistSettings old = ReadInputPersistSettings("H1");
    EXPECT_EQ(old.rowSizeBytes, static_cast<std::uint32_t>(::sysconf(_SC_PAGESIZE)));
    EXPECT_EQ(old.numRows, 256u);
    EXPECT_EQ(old.scaleThresholdKB, 0u);
    EXPECT_TRUE(Logged("Using pre-Nuvolar 4.3.3 persistence settings"));
}

TEST(PersistEnabled, OnlyInputHandlersFollowTheirConfiguration) {
    const bool on = true, off = false;
    EXPECT_TRUE(IsPersistenceEnabled(true, false, nullptr));
    EXPECT_TRUE(IsPersistenceEnabled(false, true, &on));
    EXPECT_FALSE(IsPersistenceEnabled(false, true, &off));
    EXPECT_FALSE(IsPersistenceEnabled(false, false, &on));
    EXPECT_FALSE(IsPersistenceEnabled(false, true, nullptr));
}

class CountingHandler : public IHandlerPersistence {
public:
    void FlushPersistentData(const nvldata::CRecordSet&) override { ++flushes; }
    void UpdateRecordPersistChecksum(const nvldata::CRecordSet&, const nvldata::CRecord&) override {
        ++checksums;
    }
    int flushes = 0;
    int checksums = 0;
};

TEST(PersistenceFlushers, CountAndIntervalLimitFlushing) {
    nvldata::CData data(true);
    nvldata::CHandler& handler = data.Handlers().Add("H");
    nvldata::CRecordSet& rs = handler.RecordSets().Add("RS");
    CountingHandler counter;

    nvlhand::CPersistenceFlusherWithController limited(counter, rs, 100, 5);
    for (int i = 0; i < 99; ++i) limited.Flush();
    EXPECT_EQ(counter.flushes, 0);
    limited.DoFlushOnTimer();  // nothing due yet
    EXPECT_EQ(counter.flushes, 0);
    limited();
    EXPECT_EQ(counter.flushes, 1);
    limited.DoFlushOnTimer();  // nothing pending
    EXPECT_EQ(counter.flushes, 1);
    limited.FlushOnShutdown();
    EXPECT_EQ(counter.flushes, 2);

    for (auto [max, interval] : {std::pair<std::uint64_t, std::int64_t>{0, 5}, {100, 0}}) {
        counter.flushes = 0;
        nvlhand::CPersistenceFlusherWithController every(counter, rs, max, interval);
        every.Flush();
        every.DoFlushOnTimer();
        EXPECT_EQ(counter.flushes, 2);
    }

    nvlhand::CPersistenceFlusherController controller(0, 5);
    EXPECT_TRUE(controller.CanFlush());
    EXPECT_FALSE(controller.IsControllerEnabled());
    controller = nvlhand::CPersistenceFlusherController(2, 5);
    EXPECT_TRUE(controller.IsControllerEnabled());
    EXPECT_FALSE(controller.CanFlush());
    controller.IncrementItemsToFlush();
    EXPECT_FALSE(controller.CanFlush());
    controller.IncrementItemsToFlush();
    EXPECT_TRUE(controller.CanFlush());
    controller.Reset();
    EXPECT_FALSE(controller.CanFlush());

    nvldata::CRecord& record = rs.Records().Add("R");
    nvlhand::CPersistenceChecksummer checksummer(counter, rs, record);
    checksummer();
    nvlhand::CPersistenceFlusher flusher(counter, rs);
    flusher();
    EXPECT_EQ(counter.checksums, 1);
}

}  // namespace
}  // namespace persisttest
