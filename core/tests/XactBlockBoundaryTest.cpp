// A data transaction streamed through a sink and a source whose windows are small blocks, so
// that every value, key and string sooner or later lies across two blocks: the bytes written
// and the transaction read back are the same as through one contiguous buffer.

#include <PlexaroCore/DataCodecMsgs.h>
#include <PlexaroCore/DataXact.h>
#include <PlexaroCore/Decimal.h>

#include "WireTestSupport.h"

#include <Brantel/BTLBinaryStream.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using nvldata::CDataXact;
using nvldata::CDataXactInfo;
using nvldata::CValue;
using nvldata::testing::Bytes;

// A writer that stores its bytes in blocks of a fixed size and offers the free room of the last
// block as its window, as a queue of blocks would.
class BlockWriter : public btl::IBTLBinaryWriter {
public:
    explicit BlockWriter(std::size_t blockSize) : m_nBlockSize(blockSize) {}

    void Write(const void* data, std::size_t count) override {
        const auto* from = static_cast<const unsigned char*>(data);
        while (count > 0) {
            if (m_window.Room() == 0) AddBlock();
            const std::size_t n = std::min(count, m_window.Room());
            std::memcpy(m_window.put, from, n);
            m_window.put += n;
            from += n;
            count -= n;
        }
    }
    btl::BTLByteWindow* GetWindow() override { return &m_window; }

    Bytes GetBytes() const {
        Bytes bytes;
        for (std::size_t k = 0; k < m_blocks.size(); ++k) {
            const unsigned char* block = m_blocks[k].get();
            const std::size_t used = k + 1 == m_blocks.size()
                                         ? static_cast<std::size_t>(m_window.put - block)
                                         : m_nBlockSize;
            bytes.insert(bytes.end(), block, block + used);
        }
        return bytes;
    }

private:
    void AddBlock() {
        m_blocks.push_back(std::make_unique<unsigned char[]>(m_nBlockSize));
        m_window.put = m_blocks.back().get();
        m_window.end = m_window.put + m_nBlockSize;
    }

    std::size_t m_nBlockSize;
    std::vector<std::unique_ptr<unsigned char[]>> m_blocks;
    btl::BTLByteWindow m_window;
};

// A reader over bytes cut into blocks of a fixed size; its window is the unread rest of the
// current block.
class BlockReader : public btl::IBTLBinaryReader {
public:
    BlockReader(const Bytes& bytes, std::size_t blockSize) {
        for (std::size_t at = 0; at < bytes.size(); at += blockSize) {
            const std::size_t n = std::min(blockSize, bytes.size() - at);
            m_blocks.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                  bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
        }
        m_nTotal = bytes.size();
    }

    void Read(void* dest, std::size_t count) override {
        if (count > GetRemaining()) throw btl::BTLBufferUnderrunException();
        auto* to = static_cast<unsigned char*>(dest);
        while (count > 0) {
            if (m_window.Left() == 0) NextBlock();
            const std::size_t n = std::min(count, m_window.Left());
            std::memcpy(to, m_window.get, n);
            m_window.get += n;
            to += n;
            count -= n;
        }
    }
    std::size_t GetRemaining() const override { return m_nTotal - m_nBefore - Taken(); }
    btl::BTLConstByteWindow* GetWindow() override { return &m_window; }

private:
    std::size_t Taken() const {
        return m_nNext == 0 ? 0 : m_blocks[m_nNext - 1].size() - m_window.Left();
    }
    void NextBlock() {
        if (m_nNext != 0) m_nBefore += m_blocks[m_nNext - 1].size();
        const Bytes& block = m_blocks[m_nNext++];
        m_window.get = block.data();
        m_window.end = block.data() + block.size();
    }

    std::vector<Bytes> m_blocks;
    std::size_t m_nTotal = 0;
    std::size_t m_nBefore = 0;  // bytes of the blocks before the current one
    std::size_t m_nNext = 0;    // index of the block after the current one
    btl::BTLConstByteWindow m_window;
};

// Every kind of operation and value the update path writes, with a tracked value, an empty
// string and a Qutex-free text among them.
void BuildUpdate(CDataXact& xact, const std::vector<CValue>& values) {
    xact.Reset();
    xact.BeginEdit(CDataXact::ent_Handler, "Feed");
    xact.BeginEdit(CDataXact::ent_RecordSet, 7);
    xact.BeginAdd(CDataXact::ent_Record, "VOD.L");
    xact.EditProperty(3, static_cast<std::int32_t>(-5));
    xact.EditProperty(4, true);
    xact.EditProperty(5, std::string("a property text"));
    xact.EditPropertyNull(6);
    for (std::size_t fid = 0; fid < values.size(); ++fid)
        xact.UpdateField(fid, fid % 3, values[fid]);
    xact.UpdateFieldPartial(40, 0, "partial", 12, 77, CValue::orh_ASCII);
    xact.UpdatePostUser(41, 0, nvldata::CPostUser(9, 10));
    xact.ResetPostUser(42, 1);
    xact.EndEdit(CDataXact::ent_Record);
    xact.EndEdit(CDataXact::ent_RecordSet);
    xact.EndEdit(CDataXact::ent_Handler);
}

std::vector<CValue> Values() {
    std::vector<CValue> values;
    values.emplace_back(static_cast<std::int32_t>(-123456));
    values.emplace_back(101.25);
    values.emplace_back(nvldata::CDecimal(static_cast<std::int32_t>(9950)));
    values.emplace_back(true);
    values.emplace_back(std::string("EUR"), CValue::orh_ASCII);
    values.emplace_back(std::string(), CValue::orh_ASCII);
    values.emplace_back(std::string(40, 'x'), CValue::orh_ASCII);
    values.emplace_back();
    CValue tracked(static_cast<std::int32_t>(17));
    tracked.SetPostUser(3, 4);
    values.push_back(tracked);
    for (std::int32_t k = 0; k < 11; ++k) values.emplace_back(0.5 * k);
    return values;
}

void Encode(const CDataXact& xact, btl::IBTLBinaryWriter& writer) {
    const std::int32_t recipients[2] = {9, 1200};
    nvldata::msgs::CHSendMsg message(CDataXactInfo::type_DataUpdate, xact, 77);
    message.SetRecipients(nvldata::CRecipients{recipients, 2});
    btl::BTLBinaryOutStream out(&writer);
    message.Stream(out);
}

TEST(XactBlockBoundary, EveryBlockSizeWritesAndReadsTheContiguousBytes) {
    const std::vector<CValue> values = Values();
    CDataXact xact;
    BuildUpdate(xact, values);
    btl::BTLBinaryMemoryWriter contiguous;
    Encode(xact, contiguous);
    const Bytes reference = contiguous.CopyBuffer();
    ASSERT_GT(reference.size(), 400u);

    // The routed copy, as a receiver reads it: the same message after the Kernel.
    const Bytes delivered = nvldata::testing::Route(reference, 3, 9);
    ASSERT_FALSE(delivered.empty());
    CDataXact expected;
    {
        nvldata::msgs::CHSendMsg received(expected);
        nvldata::testing::ReadFrom(delivered, received);
    }
    btl::BTLBinaryMemoryWriter expectedAgain;
    Encode(expected, expectedAgain);

    for (const std::size_t blockSize : {1u, 2u, 3u, 5u, 7u, 11u, 13u, 29u, 64u, 4096u, 1u << 20}) {
        SCOPED_TRACE(blockSize);
        BlockWriter blocks(blockSize);
        Encode(xact, blocks);
        EXPECT_EQ(blocks.GetBytes(), reference);

        CDataXact reading;
        nvldata::msgs::CHSendMsg received(reading);
        BlockReader source(delivered, blockSize);
        btl::BTLBinaryInStream in(&source);
        received.Stream(in);
        EXPECT_EQ(source.GetRemaining(), 0u);
        EXPECT_EQ(received.GetStartTime(), 77u);
        EXPECT_EQ(reading.GetOpsCount(), expected.GetOpsCount());
        btl::BTLBinaryMemoryWriter again;
        Encode(reading, again);
        EXPECT_EQ(again.CopyBuffer(), expectedAgain.CopyBuffer());
    }
}

TEST(XactBlockBoundary, ATruncatedBodyFailsAtEveryCutAndBlockSize) {
    const std::vector<CValue> values = Values();  // the transaction points at them
    CDataXact xact;
    BuildUpdate(xact, values);
    btl::BTLBinaryMemoryWriter contiguous;
    Encode(xact, contiguous);
    const Bytes delivered = nvldata::testing::Route(contiguous.CopyBuffer(), 3, 9);
    ASSERT_FALSE(delivered.empty());
    for (const std::size_t blockSize : {1u, 7u, 64u, 1u << 20}) {
        for (std::size_t cut = 0; cut < delivered.size(); cut += blockSize < 1000 ? 5 : 1) {
            SCOPED_TRACE(testing::Message() << "block " << blockSize << " cut " << cut);
            const Bytes part(delivered.begin(),
                             delivered.begin() + static_cast<std::ptrdiff_t>(cut));
            CDataXact reading;
            nvldata::msgs::CHSendMsg received(reading);
            BlockReader source(part, blockSize);
            btl::BTLBinaryInStream in(&source);
            EXPECT_ANY_THROW(received.Stream(in));
        }
    }
}

// A transaction larger in every way: more records than one block holds, long names and texts,
// partial updates and values of every fixed kind.
void BuildLarger(CDataXact& xact, const std::vector<CValue>& values) {
    xact.Reset();
    xact.BeginEdit(CDataXact::ent_Handler, std::string(300, 'h'));
    xact.BeginEdit(CDataXact::ent_RecordSet, std::string(20, 's'));
    for (std::size_t record = 0; record < 2 * CDataXact::c_opsPerBlock / values.size(); ++record) {
        xact.BeginEdit(CDataXact::ent_Record, "R" + std::string(record % 400, 'r'));
        xact.EditProperty(5, std::string(record % 300, 'p'));
        for (std::size_t fid = 0; fid < values.size(); ++fid)
            xact.UpdateField(fid, 0, values[(fid + record) % values.size()]);
        xact.UpdateFieldPartial(40, 0, std::string(record % 500, 'q'), record, 77,
                                CValue::orh_ASCII);
        xact.EndEdit(CDataXact::ent_Record);
    }
    xact.EndEdit(CDataXact::ent_RecordSet);
    xact.EndEdit(CDataXact::ent_Handler);
}

// Reads the encoded message into `reading` (reset first) and gives its encoding again.
Bytes ReadAndEncodeAgain(const Bytes& delivered, CDataXact& reading) {
    reading.Reset();
    nvldata::msgs::CHSendMsg received(reading);
    nvldata::testing::ReadFrom(delivered, received);
    btl::BTLBinaryMemoryWriter again;
    Encode(reading, again);
    return again.CopyBuffer();
}

TEST(XactBlockBoundary, AReusedTransactionBuildsAndReadsAsAFreshOne) {
    const std::vector<CValue> values = Values();
    CDataXact larger;
    BuildLarger(larger, values);
    btl::BTLBinaryMemoryWriter largerWire;
    Encode(larger, largerWire);
    const Bytes largerDelivered = nvldata::testing::Route(largerWire.CopyBuffer(), 3, 9);

    CDataXact fresh;
    BuildUpdate(fresh, values);
    btl::BTLBinaryMemoryWriter freshWire;
    Encode(fresh, freshWire);
    const Bytes delivered = nvldata::testing::Route(freshWire.CopyBuffer(), 3, 9);
    CDataXact freshReader;
    const Bytes expected = ReadAndEncodeAgain(delivered, freshReader);

    // The builder reused after the larger transaction writes the same bytes as a fresh one.
    BuildUpdate(larger, values);
    EXPECT_EQ(larger.GetOpsCount(), fresh.GetOpsCount());
    btl::BTLBinaryMemoryWriter reusedWire;
    Encode(larger, reusedWire);
    EXPECT_EQ(reusedWire.CopyBuffer(), freshWire.CopyBuffer());

    // The reader reused after the larger transaction (twice, so that kept records and values
    // are taken again) reads the same as a fresh one.
    CDataXact reader;
    const Bytes largerAgain = ReadAndEncodeAgain(largerDelivered, reader);
    EXPECT_GT(reader.GetOpsCount(), CDataXact::c_opsPerBlock);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(ReadAndEncodeAgain(delivered, reader), expected);
        EXPECT_EQ(reader.GetOpsCount(), freshReader.GetOpsCount());
        EXPECT_EQ(nvldata::GetXactTraceText(reader), nvldata::GetXactTraceText(freshReader));
        EXPECT_EQ(ReadAndEncodeAgain(largerDelivered, reader), largerAgain);
    }
}

}  // namespace
