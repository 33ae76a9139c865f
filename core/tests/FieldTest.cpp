#include <gtest/gtest.h>

#include "DataModelTestSupport.h"

#include <PlexaroCore/LogRepeatLimiter.h>
#include <PlexaroCore/ValueCalendar.h>
#include <PlexaroTesting/ManualClock.h>

#include <string>
#include <vector>

using namespace nvldata;
using namespace nvldata::testing;
using Strings = std::vector<std::string>;

namespace {

// A record set with dynamic fields in the small model.
struct JitModel : SmallModel {
    JitModel() {
        recordSet.Properties().SetPropertyBool(CRecordSet::prop_DynamicFields, true, true);
        for (const char* name : {"A", "B", "C", "D"}) AddField(name);
    }
};

// A master model whose field "T" has a length, inside a transaction with a NAK sink.
struct LimitedModel : SmallModel {
    CFieldDef& field = AddField("T");
    CRecord& record = AddRecord("R");
    RecordingNAKSink nak;
    RecordingListener listener;
    explicit LimitedModel(std::int32_t length) {
        field.Properties().SetPropertyLong(CFieldDef::prop_Length, length, true);
        data.GetChangeNotifier().RegisterValues(listener, 0);
    }
    ~LimitedModel() { data.GetChangeNotifier().DeregisterValues(listener, 0); }
    CField& T() { return record.GetField("T"); }
    std::string Text() { return T().GetValue(0).GetRawString(); }
};

TEST(Field, FieldsAreAllocatedJustInTime) {
    JitModel m;
    CRecord& r = m.AddRecord("R");
    const CRecord& reader = r;
    EXPECT_FALSE(r.IsFieldAllocated(3));
    const CField& readField = reader.GetField(3);
    EXPECT_EQ(&readField, &m.recordSet.GetNullRecord_().GetField(3));
    EXPECT_EQ(readField.GetValue(0).GetType(), CValue::type_Unpopulated);
    EXPECT_EQ(readField.GetValue(1).GetType(), CValue::type_Unpopulated);
    EXPECT_FALSE(r.IsFieldAllocated(3));
    r.GetField(3).SetValueLong(0, 7);
    EXPECT_TRUE(r.IsFieldAllocated(3));
    EXPECT_EQ(reader.GetField("D").GetValue(0).GetLong(), 7);
    std::uint64_t allocated = 0, slots = 0;
    r.AddJITFieldStats(allocated, slots);
    EXPECT_EQ(allocated, 1u);
    EXPECT_EQ(slots, 4u);

    SmallModel fixed;
    fixed.AddField("X");
    CRecord& f = fixed.AddRecord("R");
    EXPECT_TRUE(f.IsFieldAllocated(0));
}

TEST(Field, BadFieldIdsLayersAndDefinitionsAreRefusedWithTheirTexts) {
    SmallModel m;
    for (const char* name : {"A", "B", "C", "D", "E"}) m.AddField(name);
    CRecord& r = m.AddRecord("R");
    const CRecord& reader = r;
    const std::string fidText =
        "Invalid field requested: Attempt to access invalid fid 5 of 5 in Handler:[H], "
        "RecordSet:[RS], Record:[R]";
    EXPECT_EQ(MessageOf<CInvalidFieldException>([&] { r.GetField(5); }), fidText);
    EXPECT_EQ(MessageOf<CInvalidFieldException>([&] { reader.GetField(5); }), fidText);
    EXPECT_EQ(MessageOf<CInvalidLayerException>([&] { r.GetField(0).GetValue(2); }),
              "Invalid layer requested from field: Layer 2 (of 2) requested from handler [H], "
              "record set [RS], record [R], field [A]");
    EXPECT_THROW(r.GetField(0).SetValueLong(2, 1), CInvalidLayerException);
    EXPECT_EQ(MessageOf<nvlcmn::CNotFoundException>([&] { r.GetField("Z"); }),
              "CNotFoundException: Z");
    EXPECT_EQ(r.GetFieldPtr("Z", CRecord::filter_All), nullptr);

    CRecordSet& other = m.handler.RecordSets().Add("O");
    CFieldDef& foreign = other.FieldDefs().Add("A");
    EXPECT_EQ(MessageOf<CInvalidFieldDefException>([&] { r.GetField(foreign); }),
              "Invalid field definition requested: FieldDef and Field RecordSets differ, "
              "requesting FieldDef:[A] from Handler:[H], RecordSet:[RS], Record:[R]");

    CRecord& single = m.recordSet.CreateUnidentifiedRecord(true);
    EXPECT_EQ(single.GetField(0).GetLayerCount(), 1u);
    EXPECT_THROW(single.GetField(0).GetValue(1), CInvalidLayerException);
    m.recordSet.DestroyUnidentifiedRecord(single);
}

TEST(Field, FiltersSelectByDefinitionFlags) {
    SmallModel m;
    CFieldDef& calc = m.AddField("CALC");
    CFieldDef& contrib = m.AddField("CONTRIB");
    calc.Properties().SetPropertyBool(CFieldDef::prop_Calculated, true, true);
    contrib.Properties().SetPropertyBool(CFieldDef::prop_Calculated, false, true);
    contrib.Properties().SetPropertyBool(CFieldDef::prop_Contributed, true, true);
    CRecord& r = m.AddRecord("R");
    EXPECT_EQ(r.GetFieldPtr("CALC", CRecord::filter_NotCalculated), nullptr);
    EXPECT_NE(r.GetFieldPtr("CONTRIB", CRecord::filter_NotCalculated), nullptr);
    EXPECT_EQ(r.GetFieldPtr("CALC", CRecord::filter_Contributed), nullptr);
    EXPECT_NE(r.GetFieldPtr("CONTRIB", CRecord::filter_Contributed), nullptr);
    EXPECT_NE(r.GetFieldPtr("CALC", static_cast<CRecord::EFieldFilter>(9)), nullptr);
}

TEST(Field, OverlengthTextIsCutAndReportedToTheContributor) {
    LimitedModel m(5);
    CScopedDataXact xact(m.data, CDataXactInfo::type_DataUpdate, false, &m.nak);
    m.T().SetValueString("ABCDEFG", CValue::orh_ASCII);
    EXPECT_EQ(m.Text(), "ABCDE");
    ASSERT_EQ(m.nak.entries.size(), 1u);
    EXPECT_EQ(m.nak.entries[0].record, "R");
    EXPECT_EQ(m.nak.entries[0].fid, 0);
    EXPECT_EQ(m.nak.entries[0].code, 0);
    EXPECT_EQ(m.nak.entries[0].text,
              "Record [R], field [T] populated with overlength value [ABCDEFG]. This has been "
              "truncated to [ABCDE].");
    EXPECT_EQ(m.listener.Only("update"), Strings{"update R T 0 = ABCDE"});

    // Also when the caller suppresses the warning: the contributor always hears of a cut.
    m.T().SetValueString("VWXYZ12", CValue::orh_ASCII, true);
    EXPECT_EQ(m.nak.entries.size(), 2u);
}

TEST(Field, PaddingAndColumnLimitsOfUnicodeText) {
    LimitedModel m(5);
    m.field.Properties().SetPropertyBool(CFieldDef::prop_PadToLength, true, true);
    m.T().SetValueString("AB", CValue::orh_ASCII);
    EXPECT_EQ(m.Text(), "AB   ");

    LimitedModel u(3);
    u.T().SetValueString("\xC3\xA9\xC3\xA8\xC3\xAA\xC3\xAB\xC3\xAF", CValue::orh_Unicode);
    EXPECT_EQ(u.Text(), "\xC3\xA9\xC3\xA8\xC3\xAA");
}

TEST(Field, InvalidUtf8UnderALimitIsRefusedWithANak) {
    // The limiter is process-wide: earlier tests may have used up its allowance.
    InvalidUtf8Limiter().Reset();
    LogCapture log;
    LimitedModel m(5);
    m.T().SetValueString("ok", CValue::orh_ASCII);
    m.listener.events.clear();
    CScopedDataXact xact(m.data, CDataXactInfo::type_DataUpdate, false, &m.nak);
    m.T().SetValueString(
        "a\xFF"
        "b",
        CValue::orh_Unicode);
    EXPECT_EQ(m.Text(), "ok");
    EXPECT_TRUE(m.listener.events.empty());
    ASSERT_EQ(m.nak.entries.size(), 1u);
    EXPECT_EQ(m.nak.entries[0].text,
              "Record [R], field [T] populated with invalid UTF-8. This has been ignored.");
    const Strings errors = log.At(btl::LOG_LEVEL_ERROR);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "Field T of record R contains invalid UTF-8");

    // Without a length the text is stored as it is.
    m.field.Properties().SetPropertyNull(CFieldDef::prop_Length, true);
    m.T().SetValueString(
        "a\xFF"
        "b",
        CValue::orh_Unicode);
    EXPECT_EQ(m.Text(),
              "a\xFF"
              "b");
}

TEST(Field, OverlengthWarningsPauseAfterTenPerFieldDefinition) {
    LogCapture log;
    plexaro::testing::ManualClock clock;
    LimitedModel m(2);
    m.data.SetClock(clock);
    clock.SetTick(7000000);
    const std::string warning = "Overlength update in record set [RS]: ";
    auto warnings = [&] {
        int n = 0;
        for (const std::string& t : log.At(btl::LOG_LEVEL_WARN))
            if (t.compare(0, warning.size(), warning) == 0) ++n;
        return n;
    };
    for (int i = 0; i < 11; ++i)
        m.T().SetValueString("LONG" + std::to_string(i), CValue::orh_ASCII);
    EXPECT_EQ(warnings(), 10);
    EXPECT_EQ(log.At(btl::LOG_LEVEL_WARN).back(),
              "No further overlength field data warnings will be given for record set [RS] field "
              "[T] for 60 seconds. Warnings are suppressed in order to reduce the impact of data "
              "truncation on handler performance.");
    clock.Advance_ms(60000);
    m.T().SetValueString("LONGER", CValue::orh_ASCII);
    EXPECT_EQ(warnings(), 10);
    clock.Advance_ms(1);
    m.T().SetValueString("LONGEST", CValue::orh_ASCII);
    EXPECT_EQ(warnings(), 11);
    EXPECT_EQ(m.Text(), "LO");
}

TEST(Field, PartialUpdatesRespectTheLength) {
    LimitedModel m(10);
    CScopedDataXact xact(m.data, CDataXactInfo::type_DataUpdate, false, &m.nak);
    m.T().SetValueString("0123456789", CValue::orh_ASCII);
    m.listener.events.clear();
    m.T().SetValuePartial(0, "XX", 10, 0, CValue::orh_ASCII);
    EXPECT_EQ(m.Text(), "0123456789");
    EXPECT_TRUE(m.listener.events.empty());
    ASSERT_EQ(m.nak.entries.size(), 1u);
    EXPECT_EQ(m.nak.entries[0].text,
              "Record [R], field [T] received partial update [XX] at illegal offset [10]. This "
              "has been ignored.");

    m.T().SetValuePartial(0, "ABCD", 8, 0, CValue::orh_ASCII);
    EXPECT_EQ(m.Text(), "01234567AB");
    ASSERT_EQ(m.nak.entries.size(), 2u);
    EXPECT_EQ(m.nak.entries[1].text,
              "Record [R], field [T] received overlength partial update [ABCD] at offset [8]. "
              "This has been truncated to [AB].");
    EXPECT_EQ(m.listener.Only("partial"), Strings{"partial R T 0 8-10"});
}

TEST(Field, ResyncSkipsUnchangedValuesAndUpdatesAnnounceThem) {
    SmallModel m;
    m.AddField("F");
    CRecord& r = m.AddRecord("R");
    RecordingListener listener;
    m.data.GetChangeNotifier().RegisterValues(listener, 0);
    CField& f = r.GetField("F");
    f.SetValueLong(0, 5);
    {
        CScopedDataXact resync(m.data, CDataXactInfo::type_DataResync, false);
        f.SetValueLong(0, 5);
        f.Touch(0);
        f.SetValueLong(0, 6);
    }
    {
        CScopedDataXact update(m.data, CDataXactInfo::type_DataUpdate, false);
        f.SetValueLong(0, 6);
    }
    EXPECT_EQ(listener.Only("update"),
              (Strings{"update R F 0 = 5", "update R F 0 = 6", "update R F 0 = 6"}));

    listener.events.clear();
    CField& g = r.GetField("F");
    g.SetValueNull(1);  // layer 1: not listened to
    CValue unpopulated;
    unpopulated.SetUnpopulated();
    r.GetField("F").SetValue(1, unpopulated);
    EXPECT_EQ(r.GetField("F").GetValue(1).GetType(), CValue::type_Unpopulated);
    {
        CScopedDataXact resync(m.data, CDataXactInfo::type_DataResync, false);
        f.SetValueNull(0);
        f.SetValueNull(0);  // null onto null: nothing
    }
    EXPECT_EQ(listener.Only("update").size(), 1u);
    m.data.GetChangeNotifier().DeregisterValues(listener, 0);
}

TEST(Field, UnpopulatedOntoUnpopulatedAnnouncesNothing) {
    SmallModel m;
    m.AddField("F");
    CRecord& r = m.AddRecord("R");
    RecordingListener listener;
    m.data.GetChangeNotifier().RegisterValues(listener, 0);
    CValue unpopulated;
    unpopulated.SetUnpopulated();
    r.GetField("F").SetValue(0, unpopulated);
    EXPECT_TRUE(listener.events.empty());
    r.GetField("F").SetValue(0, CValue(std::int32_t{3}));
    EXPECT_EQ(listener.Only("update"), Strings{"update R F 0 = 3"});
    m.data.GetChangeNotifier().DeregisterValues(listener, 0);
}

TEST(Field, EveryKindOfSetterStoresAndAnnounces) {
    SmallModel m;
    m.AddField("F");
    CRecord& r = m.AddRecord("R");
    RecordingListener listener;
    m.data.GetChangeNotifier().RegisterValues(listener, 1);
    CField& f = r.GetField("F");
    f.SetValueBool(1, true);
    f.SetValueDouble(1, 2.5);
    f.SetValueDecimal(1, CDecimal(std::int32_t{12}));
    f.SetValueDate(1, boost::gregorian::date(2024, 2, 29));
    f.SetValueTime(1, boost::posix_time::time_duration(1, 2, 3));
    const unsigned char bytes[] = {0xAB, 0x01};
    f.SetValueBytes(1, bytes, 2);
    f.SetValueASCIIString(1, "caf\xC3\xA9");
    f.SetValueQUTEXString(1, "plain");
    const Strings updates = listener.Only("update");
    ASSERT_EQ(updates.size(), 8u);
    EXPECT_EQ(updates[0], "update R F 1 = true");
    EXPECT_EQ(updates[1], "update R F 1 = 2.5");
    EXPECT_EQ(updates[2], "update R F 1 = 12");
    EXPECT_EQ(updates[5], "update R F 1 = ab 01");
    EXPECT_EQ(updates[6], "update R F 1 = caf  ");
    EXPECT_EQ(f.GetValue(1).GetRawString(), "plain");
    f.SetPostUser(1, 4, 5);
    EXPECT_TRUE(f.IsPostUserTracked(1));
    EXPECT_EQ(f.GetPostUser(1), CPostUser(4, 5));
    f.ResetPostUser(1, true);
    EXPECT_FALSE(f.IsPostUserTracked(1));
    m.data.GetChangeNotifier().DeregisterValues(listener, 1);
}

TEST(Field, BulkOperationsWorkOneLayer) {
    SmallModel m;
    for (const char* name : {"A", "B"}) m.AddField(name);
    CRecord& r = m.AddRecord("R");
    r.GetField("A").SetValueLong(0, 1);
    r.GetField("A").SetValueLong(1, 2);
    r.Clear(1);
    EXPECT_EQ(r.GetField("A").GetValue(1).GetType(), CValue::type_Null);
    EXPECT_EQ(r.GetField("A").GetValue(0).GetLong(), 1);
    r.UnpopulatePopulatedValues(0);
    EXPECT_EQ(r.GetField("A").GetValue(0).GetType(), CValue::type_Unpopulated);
    r.GetField("B").SetValueLong(1, 3);
    r.RemoveField(1, 1);
    EXPECT_EQ(r.GetField("B").GetValue(1).GetType(), CValue::type_Unpopulated);
    r.RemoveField(7, 1);  // beyond the fields: nothing

    LogCapture log;
    r.UnpopulatePopulatedValues(5);
    EXPECT_EQ(log.At(btl::LOG_LEVEL_WARN).size(), 2u);
    EXPECT_EQ(
        log.At(btl::LOG_LEVEL_WARN)
            .front()
            .rfind("Unable to handle reset for record [R], FID [0], layer [5], [Invalid layer", 0),
        0u);
}

TEST(Field, HistoryIsOwnedByTheField) {
    SmallModel m;
    m.AddField("F");
    struct History : nvlcmn::ILocalData {
        int* deaths;
        explicit History(int* d) : deaths(d) {}
        ~History() override { ++*deaths; }
    };
    int deaths = 0;
    {
        CField& f = m.AddRecord("R").GetField("F");
        auto* h = new History(&deaths);
        f.SetHistory(h);
        f.SetHistory(h);
        EXPECT_EQ(deaths, 0);
        f.SetHistory(new History(&deaths));
        EXPECT_EQ(deaths, 1);
        m.data.EnableDeferredDeletion(false);
        m.recordSet.Records().Remove("R");
    }
    EXPECT_EQ(deaths, 2);
}

}  // namespace
