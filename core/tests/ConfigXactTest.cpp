// Configuration transactions: recording and nesting checks, replay with a failing applier, the
// stream form against golden bytes, hostile streams, and the text form.

#include <PlexaroCore/ConfigXact.h>
#include <PlexaroCoreTesting/ConfigXactRecorder.h>

#include <gtest/gtest.h>

#include <stdexcept>

#include "DataModelTestSupport.h"
#include "WireTestSupport.h"

namespace {

using namespace nvlcfg;
using nvlcfg::testing::BuildSampleConfigXact;
using nvlcfg::testing::CConfigXactRecorder;
using nvldata::testing::BodyOf;
using nvldata::testing::Bytes;
using nvldata::testing::Hex;
using nvldata::testing::ReadFrom;
using nvldata::testing::Written;

TEST(ConfigXact, ReplaysEveryOperationAndRoundTripsThroughItsStream) {
    CConfigXact xact;
    BuildSampleConfigXact(xact);
    CConfigXactRecorder direct;
    xact.Apply(&direct);
    EXPECT_EQ(nvlcfg::testing::SampleConfigXactLines(), direct.lines);

    CConfigXact copy;
    copy.EditProperty(9u, true);  // replaced by the read
    ReadFrom(BodyOf(xact), copy);
    CConfigXactRecorder replayed;
    copy.Apply(&replayed);
    EXPECT_EQ(direct.lines, replayed.lines);
    EXPECT_EQ(Hex(BodyOf(xact)), Hex(BodyOf(copy)));
    // A close carries no entity: it reads back as 0.
    auto written = xact.GetOperations().begin();
    for (const CConfigXact::COperation& op : copy.GetOperations()) {
        EXPECT_EQ(written->GetType(), op.GetType());
        EXPECT_EQ(op.GetType() == CConfigXact::OT_EndEdit ? 0u : written->GetArgument(),
                  op.GetArgument());
        ++written;
    }
}

TEST(ConfigXact, GoldenBytes) {
    CConfigXact empty;
    EXPECT_EQ(Hex(Bytes(8, 0)), Hex(BodyOf(empty)));

    CConfigXact xact;
    xact.BeginAdd(Handler, "H");
    xact.EditProperty(1u, "x");
    xact.EditProperty(5u, std::int32_t{-2});
    xact.EditProperty(2u, true);
    xact.EditProperty(17u, std::vector<std::int32_t>{4});
    xact.EditPropertyNull(7u);
    xact.EndEdit(Handler);
    xact.Remove(Handler, "Z");
    const Bytes expected = Written([](btl::IBTLOutStream& out) {
        out.WriteUInt64(8);
        out.WriteUChar(1), out.WriteUChar(1), out.WriteUInt(1), out.WriteChar('H');
        out.WriteUChar(7), out.WriteUInt(1), out.WriteUInt(1), out.WriteChar('x');
        out.WriteUChar(5), out.WriteUInt(5), out.WriteInt(-2);
        out.WriteUChar(6), out.WriteUInt(2), out.WriteUChar(1);
        out.WriteUChar(8), out.WriteUInt(17), out.WriteUInt64(1), out.WriteInt(4);
        out.WriteUChar(9), out.WriteUInt(7);
        out.WriteUChar(3);
        out.WriteUChar(4), out.WriteUChar(1), out.WriteUInt(1), out.WriteChar('Z');
    });
    EXPECT_EQ(Hex(expected), Hex(BodyOf(xact)));
}

TEST(ConfigXact, DamagedStreamsThrowBeforeAllocating) {
    const std::vector<Bytes> cases = {
        Written([](btl::IBTLOutStream& out) { out.WriteUInt64(UINT64_MAX); }),
        Written([](btl::IBTLOutStream& out) {
            out.WriteUInt64(1);
            out.WriteUChar(8), out.WriteUInt(17), out.WriteUInt64(1ull << 60), out.WriteInt(1);
        }),
        Written([](btl::IBTLOutStream& out) {
            out.WriteUInt64(1);
            out.WriteUChar(7), out.WriteUInt(1), out.WriteUInt(0xFFFFFFF0u);
        }),
        Written([](btl::IBTLOutStream& out) {
            out.WriteUInt64(2);
            out.WriteUChar(3);
        }),
    };
    for (const Bytes& bytes : cases) {
        CConfigXact xact;
        EXPECT_THROW(ReadFrom(bytes, xact), btl::BTLBufferUnderrunException) << Hex(bytes);
    }
}

TEST(ConfigXact, FailingApplierStopsTheReplayButStillEnds) {
    struct Failing : CConfigXactRecorder {
        void OnEditProperty(unsigned int id, const std::string& value) override {
            if (id == 3) throw std::runtime_error("bad class");
            CConfigXactRecorder::OnEditProperty(id, value);
        }
    } failing;
    CConfigXact xact;
    BuildSampleConfigXact(xact);
    ::testing::internal::CaptureStderr();
    xact.Apply(&failing);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ((std::vector<std::string>{"begin", "string 0 root comment", "add 1 H1", "end"}),
              failing.lines);
}

TEST(ConfigXact, WrongNestingIsFatal) {
    // Fatal logging on, entries only to the callbacks: the process ends with the fatal code.
    auto fatalOn = [] { btl::InitializeLoggingDir("", false, "", false, true); };
    EXPECT_EXIT(
        {
            fatalOn();
            CConfigXact xact;
            xact.BeginAdd(RecordSet, "R");
        },
        ::testing::ExitedWithCode(173), "");
    EXPECT_EXIT(
        {
            fatalOn();
            CConfigXact xact;
            xact.BeginEdit(Config, "C");
        },
        ::testing::ExitedWithCode(173), "");
    EXPECT_EXIT(
        {
            fatalOn();
            CConfigXact xact;
            xact.BeginAdd(Handler, "H");
            xact.BeginAdd(Field, "F");
        },
        ::testing::ExitedWithCode(173), "");

    // With fatal logging switched off the misuse is logged and the operation recorded.
    nvldata::testing::LogCapture log;
    CConfigXact xact;
    xact.BeginAdd(RecordSet, "R");
    EXPECT_EQ(1u, xact.GetOperationCount());
    EXPECT_EQ(std::vector<std::string>{"logic error: incorrect use of CConfigXact."},
              log.At(btl::LOG_LEVEL_ERROR));
}

TEST(ConfigXactText, Examples) {
    std::string text;
    CConfigXact empty;
    CConfigXact::ToString(empty, text);
    EXPECT_EQ(".: Config Xact :.\n", text);

    CConfigXact one;
    one.BeginAdd(Handler, "H");
    one.EditProperty(1u, "x");
    one.BeginAdd(RecordSet, "R");
    one.EditProperty(2u, true);
    one.EndEdit(RecordSet);
    one.EndEdit(Handler);
    CConfigXact::ToString(one, text);
    EXPECT_EQ(
        ".: Config Xact :.\n"
        "\t<add entity=Handler name=H>\n"
        "\t\t<editprop_s pid=Comment value=x>\n"
        "\t\t<add entity=RecordSet name=R>\n"
        "\t\t\t<editprop_f pid=PageBased value=true>\n"
        "\t\t</add RecordSet>\n"
        "\t</add Handler>\n",
        text);

    CConfigXact mixed;
    mixed.EditProperty(0u, std::string(40, 'c'));
    mixed.BeginEdit(Handler, "H");
    mixed.BeginEdit(RecordSet, "R");
    mixed.EditProperty(16u, std::int32_t{5});
    mixed.EditProperty(17u, std::vector<std::int32_t>{});
    mixed.Remove(Record, "X");
    mixed.BeginEdit(Field, "F");
    mixed.EditProperty(17u, "sched");
    mixed.EditProperty(10u, std::vector<std::int32_t>{-1, 2});
    mixed.EditPropertyNull(1u);
    mixed.EndEdit(Field);
    mixed.EndEdit(RecordSet);
    mixed.EndEdit(Handler);
    CConfigXact::ToString(mixed, text);
    EXPECT_EQ(
        ".: Config Xact :.\n"
        "\t<editprop_s pid=Comment value=" +
            std::string(32, 'c') +
            ">\n"
            "\t<edit entity=Handler name=H>\n"
            "\t\t<edit entity=RecordSet name=R>\n"
            "\t\t\t<editprop_l pid=16 value=5>\n"
            "\t\t\t<editprop_v pid=17 >\n"
            "\t\t\t<remove entity=Record name=X>\n"
            "\t\t\t<edit entity=Field name=F>\n"
            "\t\t\t\t<editprop_s pid=DerivedSchedule value=sched>\n"
            "\t\t\t\t<editprop_v pid=rt_Handlers value=-1,value=2>\n"
            "\t\t\t\t<editprop_0 pid=Length value=null>\n"
            "\t\t\t</edit Field>\n"
            "\t\t</edit RecordSet>\n"
            "\t</edit Handler>\n",
        text);
}

TEST(ConfigXactText, LongDumpsCarryTheTruncationMarker) {
    CConfigXact xact;
    std::string plain;
    while (plain.size() < 20000) {
        xact.EditProperty(0u, "value");
        CConfigXact::ToString(xact, plain);
    }
    CConfigXact below;
    std::string shortText;
    for (int i = 0; i < 10; ++i) below.EditProperty(0u, "v");
    CConfigXact::ToString(below, shortText);
    EXPECT_EQ(0u, shortText.find(".: Config Xact :."));
    EXPECT_EQ(0u, plain.find("*** dump may be truncated ***\n.: Config Xact :.\n"));
}

TEST(ConfigArchiveFile, ListRoundTrips) {
    CArchiveFileList list;
    list.emplace_back("a.xml", "first");
    list.emplace_back("b.xml", "");
    const Bytes bytes = BodyOf(list);
    EXPECT_EQ(8u + (4 + 5 + 4 + 5) + (4 + 5 + 4), bytes.size());
    CArchiveFileList copy;
    ReadFrom(bytes, copy);
    EXPECT_EQ(list, copy);
}

}  // namespace
