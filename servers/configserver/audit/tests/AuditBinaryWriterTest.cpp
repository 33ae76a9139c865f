// The enciphered audit log: the file header and record layout, the body length for streams of
// every size, deciphering with the configured key, the count after several events, short and
// unusable files, and the order that keeps the count from running ahead of the records.

#include <Brantel/BTLBinaryCrypto.h>
#include <Brantel/BTLBinaryStream.h>
#include <Brantel/BTLRegistryKey.h>
#include <PlexaroConst/NvlConst.h>
#include <PlexaroTesting/LogCapture.h>
#include <PlexaroTesting/TempInstallation.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "AuditTestSupport.h"
#include "ConfigAudit/AuditBinaryWriter.h"
#include "ConfigAudit/AuditCipherKey.h"

namespace {

using auditsrv::CAuditBinaryWriter;
using audittest::Time;
namespace fs = std::filesystem;

const auditsrv::AuditCipherKey kConfiguredKey = {0x01234567u, 0x89ABCDEFu, 0xFEDCBA98u,
                                                 0x76543210u};

// A handler command event whose user name sets the stream's length.
std::unique_ptr<nvlaudit::CAuditDataStore> Command(const std::string& user,
                                                   const btl::SYSTEMTIME& time) {
    auto store = std::make_unique<nvlaudit::CAuditDataStore>();
    nvlaudit::CAuditCommandLog* log =
        store->CreateAuditCommandLog(CAuditChangeTypes::HandlerCommand, user, &time);
    log->SetCommandType("Handler suspension:Suspend handler");
    log->AddCommandTarget("Out", "Quotes", "");
    log->AddCommandParameter("Reason", "test");
    store->CloseChangeLog();
    return store;
}

std::size_t BodyLength(std::size_t streamLength) {
    return 8 * (1 + (streamLength + 7) / 8);
}

class AuditBinaryWriterTest : public ::testing::Test {
protected:
    AuditBinaryWriterTest() { nvlconst::DestroyInstance(); }
    ~AuditBinaryWriterTest() override { nvlconst::DestroyInstance(); }

    fs::path File() const { return audittest::AuditsFolder() / "Audit.aff"; }

    static void ConfigureKey(const std::vector<unsigned char>& bytes) {
        btl::BTLRegistryKey key(btl::HKEY_LOCAL_MACHINE, nvlconst::GetConfigServerBaseRegKey(),
                                true, true);
        key.WriteBinary(bytes, auditsrv::c_auditCipherKeyValue);
    }
    static std::vector<unsigned char> Bytes(const auditsrv::AuditCipherKey& key) {
        std::vector<unsigned char> bytes;
        for (uint32_t word : key)
            for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(word >> 8 * i));
        return bytes;
    }

    plexaro::testing::TempInstallation install_;
};

TEST_F(AuditBinaryWriterTest, FirstEventCreatesTheFileAndARecordTheConfiguredKeyDeciphers) {
    ConfigureKey(Bytes(kConfiguredKey));
    const btl::SYSTEMTIME when = Time(2031, 2, 4, 9, 5, 3, 7);
    const auto store = Command("operator", when);
    const std::vector<unsigned char> stream = audittest::StreamBytes(*store);
    ASSERT_FALSE(fs::exists(audittest::AuditsFolder()));

    btl::SYSTEMTIME before{};
    btl::GetSystemTime(&before);
    CAuditBinaryWriter writer;
    ASSERT_TRUE(writer.AppendEvent(*store));

    const audittest::AuditFile file = audittest::ReadAuditFile(File(), kConfiguredKey);
    ASSERT_EQ(file.size, 44 + 36 + BodyLength(stream.size()));
    EXPECT_EQ(file.header.header.headerLength, 36u);
    EXPECT_EQ(file.header.header.dataLength, 8u);
    EXPECT_EQ(file.header.header.kind, 1);
    EXPECT_EQ(file.header.header.version, 1);
    EXPECT_EQ(file.header.recordCount, 1u);
    EXPECT_EQ(file.header.header.time.wYear, before.wYear) << "the UTC time of the append";
    EXPECT_EQ(file.header.header.time.wDay, before.wDay);

    ASSERT_EQ(file.records.size(), 1u);
    const audittest::AuditRecord& record = file.records[0];
    EXPECT_EQ(record.header.headerLength, 36u);
    EXPECT_EQ(record.header.dataLength, BodyLength(stream.size()));
    EXPECT_EQ(record.header.kind, 2);
    EXPECT_EQ(record.header.version, 1);
    EXPECT_EQ(std::memcmp(&record.header.time, &when, sizeof when), 0) << "the event's own time";

    // Marker block, then the stream, then zero bytes to the end of the last block.
    const unsigned char marker[8] = {'B', 'T', 'L', 'X', 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(record.clear.data(), marker, 8), 0);
    EXPECT_TRUE(std::equal(stream.begin(), stream.end(), record.clear.begin() + 8));
    for (std::size_t i = 8 + stream.size(); i < record.clear.size(); ++i)
        EXPECT_EQ(record.clear[i], 0) << i;

    const auto decoded = audittest::DecodeRecord(record);
    ASSERT_NE(decoded->GetCommandLog(), nullptr);
    EXPECT_EQ(decoded->GetCommandLog()->GetUser(), "operator");
    EXPECT_EQ(decoded->GetCommandLog()->GetDescription(), "Handler suspension:Suspend handler");
    EXPECT_EQ(decoded->GetCommandLog()->GetParameters().front().second, "test");

    // The built-in key does not read it: the configured one was used.
    const audittest::AuditFile wrong =
        audittest::ReadAuditFile(File(), auditsrv::GetBuiltInAuditCipherKey());
    EXPECT_NE(std::memcmp(wrong.records[0].clear.data(), marker, 8), 0);
}

TEST_F(AuditBinaryWriterTest, BodyIsTheMarkerAndTheStreamInWholeBlocks) {
    // The cipher pass as the writer makes it: 16 bytes give 24, 17 give 32.
    const auditsrv::AuditCipherKey key = auditsrv::GetBuiltInAuditCipherKey();
    for (const auto& [streamLength, bodyLength] :
         std::vector<std::pair<std::size_t, std::size_t>>{{1, 16}, {8, 16}, {16, 24}, {17, 32}}) {
        btl::BTLBinaryMeasureStream measure;
        btl::BTLBinaryCryptoWriter cipher(&measure, key.data());
        const std::vector<unsigned char> bytes(streamLength, 0x5A);
        cipher.Write(bytes.data(), bytes.size());
        cipher.Flush();
        EXPECT_EQ(measure.GetCount(), bodyLength) << streamLength;
    }
    // Whole events of every length modulo 8.
    for (std::size_t userLength = 0; userLength < 9; ++userLength) {
        const auto store = Command(std::string(userLength, 'u'), Time(2030, 1, 1, 0, 0, 0, 0));
        const std::size_t n = audittest::StreamBytes(*store).size();
        EXPECT_EQ(CAuditBinaryWriter::BuildBody(*store).size(), BodyLength(n)) << n;
    }
}

TEST_F(AuditBinaryWriterTest, CountAndTimeFollowEveryAppendWhileRecordsKeepTheirTimes) {
    CAuditBinaryWriter writer;
    for (uint16_t minute = 1; minute <= 3; ++minute)
        ASSERT_TRUE(writer.AppendEvent(*Command("u", Time(2030, 6, 1, 12, minute, 0, 0))));
    const audittest::AuditFile file =
        audittest::ReadAuditFile(File(), auditsrv::GetBuiltInAuditCipherKey());
    EXPECT_EQ(file.header.recordCount, 3u);
    ASSERT_EQ(file.records.size(), 3u);
    for (uint16_t i = 0; i < 3; ++i) {
        EXPECT_EQ(file.records[i].header.time.wMinute, i + 1);
        EXPECT_EQ(audittest::DecodeRecord(file.records[i])->GetCommandLog()->GetAuditTime().wMinute,
                  i + 1);
    }
    btl::SYSTEMTIME now{};
    btl::GetSystemTime(&now);
    EXPECT_EQ(file.header.header.time.wYear, now.wYear);
}

TEST_F(AuditBinaryWriterTest, AShortFileGetsAFreshHeader) {
    fs::create_directories(audittest::AuditsFolder());
    std::ofstream(File(), std::ios::binary) << "0123456789";
    CAuditBinaryWriter writer;
    ASSERT_TRUE(writer.AppendEvent(*Command("u", Time(2030, 1, 1, 0, 0, 0, 0))));
    const audittest::AuditFile file =
        audittest::ReadAuditFile(File(), auditsrv::GetBuiltInAuditCipherKey());
    EXPECT_EQ(file.header.recordCount, 1u);
    EXPECT_EQ(file.header.header.kind, 1);
    ASSERT_EQ(file.records.size(), 1u);
    EXPECT_EQ(file.size, 44 + 36 + file.records[0].body.size());
}

TEST_F(AuditBinaryWriterTest, FailuresAreLoggedAndLeaveTheCountWithTheRecords) {
    plexaro::testing::LogCapture log;
    // The folder cannot be made where a file stands.
    std::ofstream(install_.Path("audits")) << "in the way";
    CAuditBinaryWriter writer;
    EXPECT_FALSE(writer.AppendEvent(*Command("u", Time(2030, 1, 1, 0, 0, 0, 0))));
    EXPECT_EQ(log.Count(btl::LOG_LEVEL_ERROR, "does not exist and could not be created."), 1);

    // A file that cannot be opened.
    fs::remove(install_.Path("audits"));
    fs::create_directories(File());  // a folder where the file belongs
    EXPECT_FALSE(writer.AppendEvent(*Command("u", Time(2030, 1, 1, 0, 0, 0, 0))));
    EXPECT_EQ(log.Count(btl::LOG_LEVEL_ERROR, "Unable to open audit file"), 1);
    fs::remove(File());

    // A wrong-sized key is reported by its length only, and the built-in key is used.
    ConfigureKey({1, 2, 3});
    ASSERT_TRUE(writer.AppendEvent(*Command("u", Time(2030, 1, 1, 0, 0, 0, 0))));
    EXPECT_EQ(log.Count(btl::LOG_LEVEL_ERROR, "holds 3 bytes where 16 are expected"), 1);
    const audittest::AuditFile file =
        audittest::ReadAuditFile(File(), auditsrv::GetBuiltInAuditCipherKey());
    ASSERT_EQ(file.records.size(), 1u);
    EXPECT_EQ(audittest::DecodeRecord(file.records[0])->GetCommandLog()->GetUser(), "u");
    EXPECT_EQ(file.header.recordCount, file.records.size());
}

TEST_F(AuditBinaryWriterTest, ARecordThatCannotBeWrittenWholeIsCutOffAndNotCounted) {
    CAuditBinaryWriter writer;
    ASSERT_TRUE(writer.AppendEvent(*Command("u", Time(2030, 1, 1, 0, 0, 0, 0))));
    const auto size = fs::file_size(File());

    plexaro::testing::LogCapture log;
    // The file may grow by less than one record: the write fails part way.
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = size + 40;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool appended = writer.AppendEvent(*Command("v", Time(2030, 1, 1, 0, 0, 0, 0)));
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);

    EXPECT_FALSE(appended);
    EXPECT_EQ(log.Count(btl::LOG_LEVEL_ERROR, "Unable to write a record to audit file"), 1);
    EXPECT_EQ(fs::file_size(File()), size);
    const audittest::AuditFile file =
        audittest::ReadAuditFile(File(), auditsrv::GetBuiltInAuditCipherKey());
    EXPECT_EQ(file.header.recordCount, 1u);

    ASSERT_TRUE(writer.AppendEvent(*Command("w", Time(2030, 1, 1, 0, 0, 0, 0))));
    const audittest::AuditFile after =
        audittest::ReadAuditFile(File(), auditsrv::GetBuiltInAuditCipherKey());
    EXPECT_EQ(after.header.recordCount, 2u);
    ASSERT_EQ(after.records.size(), 2u);
    EXPECT_EQ(audittest::DecodeRecord(after.records[1])->GetCommandLog()->GetUser(), "w");
}

}  // namespace
