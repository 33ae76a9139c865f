// Data transactions: building (nesting, value groups), the stream form against golden bytes,
// reading back (also from hostile streams), replay and the trace text.

#include <PlexaroCore/DataXact.h>
#include <PlexaroCore/PostUser.h>
#include <PlexaroCore/RoutingFrame.h>

#include <gtest/gtest.h>

#include "DataModelTestSupport.h"
#include "WireTestSupport.h"

namespace {

using nvldata::CDataXact;
using nvldata::CValue;
using nvldata::testing::Bytes;
using nvldata::testing::Hex;
using nvldata::testing::LogCapture;

// The transaction's stream form inside a frame to one handler, as that handler reads it (the
// frame and its tear-offs removed, led by the sender ID 2).
Bytes Delivered(const CDataXact& xact, std::int32_t recipient = 1) {
    const Bytes framed = nvldata::testing::Written([&](btl::IBTLOutStream& out) {
        nvlipcrt::CRoutingFrame frame;
        frame.BeginFrame(&recipient, 1, out);
        xact.Stream(out, frame);
        frame.EndFrame(out);
    });
    return nvldata::testing::Route(framed, 2, recipient);
}

// Reads a delivered body (sender ID first) into `xact`.
void ReadDelivered(const Bytes& delivered, CDataXact& xact) {
    btl::BTLBinaryMemoryReader memory(delivered.data(), delivered.size());
    btl::BTLBinaryInStream in(&memory);
    nvlipcrt::CRoutingInfo sender;
    sender.Stream(in);
    xact.Stream(in);
}

// The stream form alone (no frame).
Bytes Raw(const CDataXact& xact) {
    return nvldata::testing::Written([&](btl::IBTLOutStream& out) {
        nvlipcrt::CRoutingFrame frame;
        xact.Stream(out, frame);
    });
}

void ReadRaw(const Bytes& bytes, CDataXact& xact) {
    btl::BTLBinaryMemoryReader memory(bytes.data(), bytes.size());
    btl::BTLBinaryInStream in(&memory);
    xact.Stream(in);
}

// A value with a fixed timestamp, so that its stream form is known.
CValue LongValue(std::int32_t number, std::int64_t timestamp) {
    CValue value(number);
    Bytes bytes = nvldata::testing::BodyOf(value);
    for (int k = 0; k < 8; ++k)
        bytes[4 + k] = static_cast<unsigned char>(static_cast<std::uint64_t>(timestamp) >> (8 * k));
    CValue stamped;
    nvldata::testing::ReadFrom(bytes, stamped);
    return stamped;
}

// How often the bytes of a value group of `count` occur in the stream form.
int GroupsOf(const Bytes& bytes, std::uint8_t count) {
    const Bytes group = {0x0F, 0, 0, 0, count, 0, 0, 0};
    int found = 0;
    for (std::size_t k = 0; k + group.size() <= bytes.size(); ++k)
        if (std::equal(group.begin(), group.end(), bytes.begin() + k)) ++found;
    return found;
}

std::string WithoutCount(const std::string& trace) {
    return trace.substr(trace.find(']') + 1);
}

TEST(DataXact, EmptyAndOneEditTransactionsOnTheWire) {
    CDataXact xact;
    EXPECT_EQ(xact.GetOpsCount(), 0u);
    EXPECT_EQ(Hex(Raw(xact)), "12 00 00 00");
    EXPECT_EQ(Hex(Delivered(xact)), "82 12 00 00 00");

    xact.BeginEdit(CDataXact::ent_Handler, "H");
    EXPECT_EQ(Hex(Raw(xact)), "02 00 00 00 01 00 00 00 01 00 00 00 48 12 00 00 00");

    xact.Reset();
    xact.BeginEdit(CDataXact::ent_Handler, "H");
    xact.BeginEdit(CDataXact::ent_RecordSet, 12);
    const CValue seven = LongValue(7, 0x0102030405);
    xact.UpdateField(3, 1, seven);
    xact.EndEdit(CDataXact::ent_RecordSet);
    EXPECT_EQ(Hex(Raw(xact)),
              "02 00 00 00 01 00 00 00 01 00 00 00 48 "              // edit handler "H"
              "03 00 00 00 02 00 00 00 0C 00 00 00 "                 // edit record set 12
              "0F 00 00 00 01 00 00 00 "                             // a group of one value
              "0B 00 00 00 03 00 01 00 00 00 00 00 "                 // field 3, layer 1
              "03 00 00 00 05 04 03 02 01 00 00 00 07 00 00 00 00 "  // long 7, no post user
              "04 00 00 00 02 00 00 00 "                             // end record set
              "12 00 00 00");
}

TEST(DataXact, TraceOfAnUpdateAndOfItsCopyReadBack) {
    CDataXact xact;
    const CValue price("1.5", CValue::orh_ASCII);
    xact.BeginEdit(CDataXact::ent_Handler, "H");
    xact.BeginEdit(CDataXact::ent_RecordSet, 12);
    xact.BeginAdd(CDataXact::ent_Record, "R");
    xact.UpdateField(3, 0, price);
    xact.EndEdit(CDataXact::ent_Record);
    xact.EndEdit(CDataXact::ent_RecordSet);
    xact.EndEdit(CDataXact::ent_Handler);
    const std::string expected =
        "\r\n<Edit Handler H>\r\n    <Edit RecordSet 12>\r\n        <Add Record R> fid 3 lid 0 = "
        "\"1.5\" (ASCII)</Record></RecordSet></Handler>";
    EXPECT_EQ(nvldata::GetXactTraceText(xact), "[8 entries]" + expected);

    CDataXact copy;
    ReadDelivered(Delivered(xact), copy);
    EXPECT_EQ(nvldata::GetXactTraceText(copy), "[7 entries]" + expected);
}

TEST(DataXact, TraceOfEveryOperation) {
    CDataXact xact;
    const std::int32_t recipients[] = {9, 12};
    const CValue unicode("\xC3\xA9t\xC3\xA9", CValue::orh_Unicode);
    const CValue number(42);
    xact.EndEdit(CDataXact::ent_Handler);  // nothing open: nothing written
    xact.BeginChunk(recipients, recipients + 2);
    xact.BeginAdd(CDataXact::ent_Handler, "H");
    xact.EditProperty(1u, std::int32_t{-5});
    xact.EditProperty(2u, true);
    xact.EditProperty(3u, std::string("text"));
    xact.EditProperty(4u, "chars");
    xact.EditPropertyNull(5u);
    xact.BeginEdit(CDataXact::ent_RecordSet, "RS");
    xact.Remove(CDataXact::ent_Record, "Gone");
    xact.BeginEdit(CDataXact::ent_Record, "R");
    xact.UpdateField(1, 0, unicode);
    xact.UpdateField(2, 1, number);
    xact.UpdateFieldPartial(4, 0, "ab", 3, 0, CValue::orh_Japanese);
    xact.UpdateFieldPartial(5, 0, "cd", 0, 0, static_cast<CValue::EOrigReprHint>(99));
    xact.UpdatePostUser(6, 1, nvldata::CPostUser(11, 22));
    xact.ResetPostUser(6, 1);
    xact.EndEdit(CDataXact::ent_Record);
    xact.EndEdit(CDataXact::ent_RecordSet);
    xact.EndEdit(CDataXact::ent_Handler);
    xact.EndChunk();
    EXPECT_EQ(
        WithoutCount(nvldata::GetXactTraceText(xact)),
        " CHUNK [9+12] {\r\n<Add Handler H> pid 1 = -5  pid 2 = true  pid 3 = \"text\"  "
        "pid 4 = \"chars\"  pid 5 = null \r\n    <Edit RecordSet RS> Remove Record \"Gone\" "
        "\r\n        <Edit Record R> fid 1 lid 0 = \"\xC3\xA9t\xC3\xA9\" (Unicode) fid 2 lid 1 "
        "= \"42\" fid 4 lid 0 [offset 3] = \"ab\" (QUTEX/ISO 2022 Japanese) fid 5 lid 0 "
        "[offset 0] = \"cd\" (unknown ORH) fid 6 lid 1 [post user address] = 11, [post user "
        "id] = 22 fid 6 lid 1 [ Reset post user ]</Record></RecordSet></Handler> }");

    // Read back by a recipient of the chunk: the same operations, without the chunk and the
    // value group. Any other recipient gets none of them.
    CDataXact copy;
    ReadDelivered(Delivered(xact, 9), copy);
    const std::string original = WithoutCount(nvldata::GetXactTraceText(xact));
    EXPECT_EQ(WithoutCount(nvldata::GetXactTraceText(copy)),
              original.substr(std::string(" CHUNK [9+12] {").size(),
                              original.size() - std::string(" CHUNK [9+12] {").size() - 2));
    EXPECT_EQ(copy.GetOpsCount(), xact.GetOpsCount() - 3);
    CDataXact other;
    ReadDelivered(Delivered(xact, 1), other);
    EXPECT_EQ(other.GetOpsCount(), 1u);
}

TEST(DataXact, NestingIsChecked) {
    LogCapture log;
    struct Case {
        const char* name;
        std::function<void(CDataXact&)> build;
        bool fault;
    };
    const Case cases[] = {
        {"record set first", [](CDataXact& x) { x.BeginEdit(CDataXact::ent_RecordSet, 1); }, true},
        {"handler first", [](CDataXact& x) { x.BeginEdit(CDataXact::ent_Handler, "H"); }, false},
        {"record inside a field definition",
         [](CDataXact& x) {
             x.BeginEdit(CDataXact::ent_Handler, "H");
             x.BeginEdit(CDataXact::ent_RecordSet, 1);
             x.BeginAdd(CDataXact::ent_FieldDef, "F");
             x.BeginAdd(CDataXact::ent_Record, "R");
         },
         true},
        {"record after the field definition ended",
         [](CDataXact& x) {
             x.BeginEdit(CDataXact::ent_Handler, "H");
             x.BeginEdit(CDataXact::ent_RecordSet, 1);
             x.BeginAdd(CDataXact::ent_FieldDef, "F");
             x.EndEdit(CDataXact::ent_FieldDef);
             x.BeginAdd(CDataXact::ent_Record, "R");
         },
         false},
        {"unknown entity",
         [](CDataXact& x) { x.BeginAdd(static_cast<CDataXact::Entity>(77), "X"); }, true},
    };
    for (const Case& c : cases) {
        log.Clear();
        CDataXact xact;
        c.build(xact);
        const auto errors = log.At(btl::LOG_LEVEL_ERROR);
        const bool fault = std::find(errors.begin(), errors.end(),
                                     "logic error: incorrect use of CDataXact.") != errors.end();
        EXPECT_EQ(fault, c.fault) << c.name;
    }
}

TEST(DataXact, ValueGroupsCountTheUpdatesBetweenBoundaries) {
    const CValue a(1);
    const CValue b(2);
    CDataXact xact;
    xact.BeginEdit(CDataXact::ent_Handler, "H");
    xact.BeginEdit(CDataXact::ent_RecordSet, 1);
    xact.BeginAdd(CDataXact::ent_Record, "R");
    xact.UpdateField(0, 0, a);
    xact.UpdateField(1, 0, b);
    EXPECT_EQ(xact.GetOpsCount(), 6u);
    EXPECT_EQ(GroupsOf(Raw(xact), 2), 1);
    EXPECT_EQ(GroupsOf(Raw(xact), 1), 0);

    xact.EndEdit(CDataXact::ent_Record);
    xact.BeginEdit(CDataXact::ent_Record, "R");
    xact.UpdateField(0, 0, a);
    xact.EndEdit(CDataXact::ent_Record);
    xact.BeginEdit(CDataXact::ent_Record, "S");
    xact.UpdateField(0, 0, a);
    EXPECT_EQ(GroupsOf(Raw(xact), 1), 2);

    // Partial and post user updates neither count nor close the group.
    xact.Reset();
    xact.BeginEdit(CDataXact::ent_Handler, "H");
    xact.BeginEdit(CDataXact::ent_RecordSet, 1);
    xact.BeginEdit(CDataXact::ent_Record, "R");
    xact.UpdateField(0, 0, a);
    xact.UpdateFieldPartial(1, 0, "x", 0, 0, CValue::orh_ASCII);
    xact.UpdatePostUser(2, 0, nvldata::CPostUser(1, 2));
    xact.EditProperty(0u, true);
    xact.UpdateField(3, 0, b);
    EXPECT_EQ(GroupsOf(Raw(xact), 2), 1);

    // Arrays are not carried.
    const std::uint64_t before = xact.GetOpsCount();
    const std::int32_t ids[] = {1, 2};
    xact.EditProperty(6u, ids, 2);
    EXPECT_EQ(xact.GetOpsCount(), before);
}

class RecordingApplier : public nvldata::ApplyToProto {
public:
    RecordingApplier() : ApplyToProto(text) {}
    std::string text;
};

TEST(DataXact, ApplySkipsOnlyUnpopulatedValuesWhenAsked) {
    CValue unpopulated;
    unpopulated.SetUnpopulated();
    const CValue null;
    CDataXact xact;
    xact.BeginEdit(CDataXact::ent_Handler, "H");
    xact.UpdateField(0, 0, unpopulated);
    xact.UpdateField(1, 0, null);
    RecordingApplier all;
    xact.Apply(&all, false);
    EXPECT_NE(all.text.find("fid 0"), std::string::npos);
    RecordingApplier skipping;
    xact.Apply(&skipping, true);
    EXPECT_EQ(skipping.text.find("fid 0"), std::string::npos);
    EXPECT_NE(skipping.text.find("fid 1"), std::string::npos);
}

TEST(DataXact, ManyBlocksKeepTheirOrderAndAreReused) {
    CDataXact xact;
    const std::uint64_t total = 2 * CDataXact::c_opsPerBlock + 17;
    for (std::uint64_t k = 0; k < total; ++k)
        xact.EditProperty(static_cast<std::uint32_t>(k), static_cast<std::int32_t>(k));
    EXPECT_EQ(xact.GetOpsCount(), total);
    CDataXact copy;
    ReadRaw(Raw(xact), copy);
    ASSERT_EQ(copy.GetOpsCount(), total);
    struct Check : nvldata::ApplyToProto {
        std::string unused;
        Check() : ApplyToProto(unused) {}
        void OnEditPropertyLong(std::uint32_t id, std::int32_t value) override {
            ok = ok && id == next && value == static_cast<std::int32_t>(next);
            ++next;
        }
        std::uint32_t next = 0;
        bool ok = true;
    } check;
    copy.Apply(&check, false);
    EXPECT_TRUE(check.ok);
    EXPECT_EQ(check.next, total);
    xact.Reset();
    EXPECT_EQ(xact.GetOpsCount(), 0u);
    xact.EditProperty(1u, true);
    EXPECT_EQ(xact.GetOpsCount(), 1u);
}

// An operation code and its body, as a stream holds them.
Bytes Op(std::uint32_t code, const Bytes& body = Bytes()) {
    return nvldata::testing::Written([&](btl::IBTLOutStream& out) {
        out.WriteUInt(code);
        out.WriteBytes(body.data(), body.size());
    });
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    return nvldata::testing::Written([&](btl::IBTLOutStream& out) {
        for (const Bytes& part : parts) out.WriteBytes(part.data(), part.size());
    });
}

TEST(DataXact, UnknownOperationCodesRefuseTheStreamWithoutEndingTheProcess) {
    LogCapture log;
    for (std::uint32_t code : {0u, 9u, 13u, 14u, 19u, 300u}) {
        log.Clear();
        CDataXact xact;
        const Bytes stream = Concat({Op(4, {1, 0, 0, 0}), Op(code), Op(18)});
        EXPECT_THROW(ReadRaw(stream, xact), nvldata::CDataXactStreamException) << code;
        EXPECT_EQ(xact.GetOpsCount(), 1u) << "the operations before stay";
        ASSERT_EQ(log.At(btl::LOG_LEVEL_ERROR).size(), 1u);
        EXPECT_EQ(log.At(btl::LOG_LEVEL_ERROR)[0],
                  "Error reading CDataXact - unrecognized/unexpected operation type [" +
                      std::to_string(code) + "] encountered");
    }
}

TEST(DataXact, HostileCountsAndShortStreams) {
    LogCapture log;
    const CValue value(5);
    const Bytes update =
        Concat({Op(11, {0, 0, 0, 0, 0, 0, 0, 0}), nvldata::testing::BodyOf(value)});

    // A group far larger than the bytes that follow: refused before anything is allocated.
    CDataXact huge;
    EXPECT_THROW(ReadRaw(Concat({Op(15, {0xFF, 0xFF, 0xFF, 0x7F}), update, Op(18)}), huge),
                 btl::BTLBufferUnderrunException);

    // A stream that ends early keeps what it read.
    CDataXact cut;
    const Bytes whole = Concat({Op(4, {1, 0, 0, 0}), Op(4, {2, 0, 0, 0}), Op(18)});
    EXPECT_THROW(ReadRaw(Bytes(whole.begin(), whole.end() - 6), cut),
                 btl::BTLBufferUnderrunException);
    EXPECT_EQ(cut.GetOpsCount(), 1u);

    // Group counts of zero, updates without a group and unused values: logged, read on.
    log.Clear();
    CDataXact odd;
    ReadRaw(Concat({Op(15, {0, 0, 0, 0}), update, Op(15, {2, 0, 0, 0}), update,
                    Op(15, {1, 0, 0, 0}), update, Op(18)}),
            odd);
    EXPECT_EQ(odd.GetOpsCount(), 3u);
    const std::vector<std::string> expected = {
        "Logic error: CDataXact::ReserveValues called with a count of 0.  Please contact "
        "technical support.",
        "Logic error: CDataXact::AllocValue called when no reserved values available",
        "Logic error: CDataXact::ReserveValues( 1 ) called with unused values allocated (next "
        "index = 1, count = 2).",
    };
    EXPECT_EQ(log.At(btl::LOG_LEVEL_ERROR), expected);
}

TEST(DataXact, TraceOfDeepNestingGrowsWithTheInput) {
    // Begin-edits without end-edits, as a damaged transaction may hold them.
    Bytes stream;
    const Bytes begin = Op(2, {4, 0, 0, 0, 1, 0, 0, 0, 'R'});
    for (int k = 0; k < 4000; ++k) stream.insert(stream.end(), begin.begin(), begin.end());
    const Bytes end = Op(18);
    stream.insert(stream.end(), end.begin(), end.end());
    CDataXact xact;
    ReadRaw(stream, xact);
    ASSERT_EQ(xact.GetOpsCount(), 4000u);
    const std::string trace = nvldata::GetXactTraceText(xact);
    EXPECT_LT(trace.size(), 8 * stream.size());
    // Nesting as deep as a valid transaction gets is indented in full.
    EXPECT_NE(trace.find("\r\n" + std::string(28, ' ') + "<Edit Record R>"), std::string::npos);
}

TEST(DataXact, ReadingReplacesNothingButAppends) {
    CDataXact xact;
    xact.BeginEdit(CDataXact::ent_Handler, "H");
    const Bytes one = Raw(xact);
    CDataXact reader;
    ReadRaw(one, reader);
    ReadRaw(one, reader);
    EXPECT_EQ(reader.GetOpsCount(), 2u);
    reader.Reset();
    ReadRaw(one, reader);
    EXPECT_EQ(reader.GetOpsCount(), 1u);
}

}  // namespace
