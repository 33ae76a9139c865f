// The data path allocates only where it must: building an update, routing it, reading it back
// and applying it to a replica model allocate nothing once warm; a stream's group counts cost
// no more than the values that come.

#include <PlexaroCore/DataCodecMsgs.h>
#include <PlexaroCore/DataXact.h>
#include <PlexaroCore/KernelRoutingMsg.h>

#include <PlexaroCoreTesting/ModelReplica.h>
#include <PlexaroTesting/AllocationCounter.h>

#include "DataModelTestSupport.h"

#include <Brantel/BTLBinaryStream.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using nvldata::CDataXact;
using nvldata::CDataXactInfo;
using nvldata::CValue;

struct Pipeline {
    // Builds a five-field update of record "R1" (names short enough to stay in place).
    void Build() {
        xact.Reset();
        xact.BeginEdit(CDataXact::ent_Handler, "Src");
        xact.BeginEdit(CDataXact::ent_RecordSet, 4);
        xact.BeginEdit(CDataXact::ent_Record, "R1");
        for (std::uint64_t fid = 0; fid < 5; ++fid) xact.UpdateField(fid, 0, values[fid]);
        xact.EndEdit(CDataXact::ent_Record);
        xact.EndEdit(CDataXact::ent_RecordSet);
        xact.EndEdit(CDataXact::ent_Handler);
    }
    // Frames it for 9 and 12 and routes it to 12.
    void Route() {
        nvldata::msgs::CHSendMsg message(CDataXactInfo::type_DataUpdate, xact, 1);
        message.SetRecipients(nvldata::CRecipients{recipients, 2});
        framed.ClearBuffer();
        btl::BTLBinaryOutStream out(&framed);
        message.Stream(out);
        btl::BTLBinaryMemoryReader source(framed.GetData(), framed.GetSize());
        btl::BTLBinaryInStream in(&source);
        kernel.PrepareRead(message.GetMsgId(), static_cast<std::uint32_t>(framed.GetSize()));
        kernel.Stream(in);
        ASSERT_TRUE(kernel.Parse());
        kernel.PrepareWrite(3, 12);
        delivered.ClearBuffer();
        btl::BTLBinaryOutStream copy(&delivered);
        kernel.Stream(copy);
    }
    // Reads the delivered copy.
    void Read() {
        reading.Reset();
        nvldata::msgs::CHSendMsg received(reading);
        btl::BTLBinaryMemoryReader source(delivered.GetData(), delivered.GetSize());
        btl::BTLBinaryInStream in(&source);
        received.Stream(in);
    }

    CValue values[5] = {CValue(1), CValue(2.5), CValue(true), CValue(4), CValue(5.5)};
    const std::int32_t recipients[2] = {9, 12};
    CDataXact xact;
    CDataXact reading;
    btl::BTLBinaryMemoryWriter framed;
    btl::BTLBinaryMemoryWriter delivered;
    nvlipcrt::CKernelRoutingMsg kernel;
};

TEST(XactAllocation, BuildingAndRoutingAllocateNothingOnceWarm) {
    Pipeline pipeline;
    pipeline.Build();
    pipeline.Route();
    pipeline.Read();
    plexaro::testing::AllocationCounter counter;
    pipeline.Build();
    EXPECT_EQ(counter.Count(), 0u) << "building";
    pipeline.Route();
    EXPECT_EQ(counter.Count(), 0u) << "framing and routing";
    pipeline.Read();
    EXPECT_EQ(counter.Count(), 0u) << "reading reuses the value pool of the last read";
}

// A typical update of 20 numeric fields, read from its stream form and applied to a replica
// model, again and again with new values: once warm, neither step allocates.
TEST(XactAllocation, DecodingAndApplyingANumericUpdateAllocateNothingOnceWarm) {
    constexpr std::uint64_t kFields = 20;
    nvldata::testing::SmallModel replica;
    for (std::uint64_t fid = 0; fid < kFields; ++fid) replica.AddField("F" + std::to_string(fid));
    replica.AddRecord("R1");

    std::vector<CValue> values(kFields);
    CDataXact xact;
    auto encode = [&](int round) {
        for (std::uint64_t fid = 0; fid < kFields; ++fid) {
            if (fid % 2 == 0) {
                values[fid].SetLong(round + static_cast<int>(fid));
            } else {
                values[fid].SetDouble(round * 0.25 + static_cast<double>(fid));
            }
        }
        xact.Reset();
        xact.BeginEdit(CDataXact::ent_Handler, "H");
        xact.BeginEdit(CDataXact::ent_RecordSet, "RS");
        xact.BeginEdit(CDataXact::ent_Record, "R1");
        for (std::uint64_t fid = 0; fid < kFields; ++fid) xact.UpdateField(fid, 0, values[fid]);
        xact.EndEdit(CDataXact::ent_Record);
        xact.EndEdit(CDataXact::ent_RecordSet);
        xact.EndEdit(CDataXact::ent_Handler);
    };
    btl::BTLBinaryMemoryWriter wire;
    auto frame = [&] {
        nvldata::msgs::CHSendMsg message(CDataXactInfo::type_DataUpdate, xact, 1);
        wire.ClearBuffer();
        btl::BTLBinaryOutStream out(&wire);
        message.Stream(out);
    };
    CDataXact reading;
    nvldata::testing::CReplicaApplier applier(replica.data);
    auto decodeAndApply = [&] {
        reading.Reset();
        nvldata::msgs::CHSendMsg received(reading);
        btl::BTLBinaryMemoryReader source(wire.GetData(), wire.GetSize());
        btl::BTLBinaryInStream in(&source);
        received.Stream(in);
        nvldata::CScopedDataXact scope(replica.data, CDataXactInfo::type_DataUpdate);
        reading.Apply(&applier, false);
    };

    for (int round = 0; round < 3; ++round) {  // warm-up
        encode(round);
        frame();
        decodeAndApply();
    }
    std::size_t allocations = 0;
    for (int round = 3; round < 103; ++round) {
        encode(round);
        frame();
        plexaro::testing::AllocationCounter counter;
        decodeAndApply();
        allocations += counter.Count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(applier.GetFieldUpdates(), 103 * kFields);
    const nvldata::CField& last = replica.recordSet.Records().FindByName("R1")->GetField(1);
    EXPECT_DOUBLE_EQ(last.GetValue(0).GetDouble(), 102 * 0.25 + 1);
}

// A stream of value groups, each announcing as many values as the bytes after it could hold,
// each followed by `valuesPerGroup` field updates; then the end code and padding to `bytes`.
std::vector<unsigned char> GroupsStream(std::size_t bytes, int valuesPerGroup) {
    btl::BTLBinaryMemoryWriter memory;
    btl::BTLBinaryOutStream out(&memory);
    const CValue value(5);
    btl::BTLBinaryMemoryWriter update;
    {
        btl::BTLBinaryOutStream u(&update);
        u.WriteUInt(CDataXact::op_UpdateField);
        u.WriteUInt64(0);
        value.Stream(u);
    }
    const std::size_t group = 8 + valuesPerGroup * update.GetSize();
    while (memory.GetSize() + group + 4 <= bytes) {
        out.WriteUInt(CDataXact::op_ReserveValues);
        out.WriteInt(static_cast<std::int32_t>((bytes - memory.GetSize() - 4) / 25));
        for (int k = 0; k < valuesPerGroup; ++k) out.WriteBytes(update.GetData(), update.GetSize());
    }
    out.WriteUInt(CDataXact::op_End);
    // Bytes after the end code are not read, but count as what the stream still holds.
    while (memory.GetSize() < bytes) out.WriteUChar(0);
    return {memory.GetData(), memory.GetData() + memory.GetSize()};
}

TEST(XactAllocation, GroupCountsCostNoMoreThanTheValuesThatCome) {
    constexpr std::size_t kBytes = 64 * 1024;
    struct Case {
        int valuesPerGroup;
        std::size_t maxAllocations;
    } cases[] = {{0, 0}, {1, 2}, {3, 2}};
    for (const auto& c : cases) {
        const auto stream = GroupsStream(kBytes, c.valuesPerGroup);
        CDataXact reading;
        plexaro::testing::AllocationCounter counter;
        btl::BTLBinaryMemoryReader source(stream.data(), stream.size());
        btl::BTLBinaryInStream in(&source);
        reading.Stream(in);
        // Values left over by one group serve the next: one pool, no larger than the first
        // group's count allows.
        EXPECT_LE(counter.Count(), c.maxAllocations) << c.valuesPerGroup;
        EXPECT_LE(counter.LargestRequestBytes(), kBytes / 25 * sizeof(CValue) + 64)
            << c.valuesPerGroup;
    }
}

}  // namespace
