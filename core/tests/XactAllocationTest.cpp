// The data path allocates only where it must: building an update and routing it allocate
// nothing once warm, and reading one allocates one value pool per group of field updates.

#include <PlexaroCore/DataCodecMsgs.h>
#include <PlexaroCore/DataXact.h>
#include <PlexaroCore/KernelRoutingMsg.h>

#include <PlexaroTesting/AllocationCounter.h>

#include <Brantel/BTLBinaryStream.h>

#include <gtest/gtest.h>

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
    EXPECT_EQ(counter.Count(), 1u) << "one value pool for the one group";
}

}  // namespace
