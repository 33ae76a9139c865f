// The log message and the codecs of the logging links: the body against golden bytes, a round
// trip between logger and monitor, header decoding from raw bytes, and hostile lengths.

#include <PlexaroCore/LogMsg.h>

#include <gtest/gtest.h>

#include "CodecTestSupport.h"
#include "DataModelTestSupport.h"

namespace {

using nvldata::testing::Bytes;
using nvldata::testing::Hex;
using nvldata::testing::RawPeer;

struct MonitorSink : nvllog::ILogMonitorSink {
    void OnLogMsg(const char* source, std::int32_t level, std::int64_t time,
                  const char* text) override {
        entries.push_back(std::string(source) + "|" + std::to_string(level) + "|" +
                          std::to_string(time) + "|" + text);
    }
    void OnLogLinkClosed(btl::BTLIpcMsgDriverEx*) override { closed = true; }
    std::vector<std::string> entries;
    bool closed = false;
};

struct LoggerSink : nvllog::ILoggerSink {
    void OnLogLinkClosed(btl::BTLIpcMsgDriverEx*) override { closed = true; }
    bool closed = false;
};

Bytes Body(std::uint32_t level, std::uint64_t time, std::uint64_t sourceLength,
           std::uint64_t textLength, const std::string& strings) {
    return nvldata::testing::Written([&](btl::IBTLOutStream& out) {
        out.WriteUChar(0x80);
        out.WriteUInt(level);
        out.WriteUInt64(time);
        out.WriteUInt64(sourceLength);
        out.WriteUInt64(textLength);
        out.WriteBytes(strings.data(), strings.size());
        out.WriteUChar(0x80);
    });
}

TEST(LogMsg, BodyOnTheWire) {
    const logmsg::CLogMsg message("S", 3, 0x0102030405060708, "T");
    EXPECT_EQ(message.GetMsgId(), 65537u);
    EXPECT_EQ(nvllog::CLogRouterCodec::GetLogMsgId(), 65537u);
    EXPECT_EQ(Hex(nvldata::testing::BodyOf(message)),
              "80 03 00 00 00 08 07 06 05 04 03 02 01 01 00 00 00 00 00 00 00 "
              "01 00 00 00 00 00 00 00 53 54 80");
}

TEST(LogMsg, LoggerToMonitorPassesTextUnchanged) {
    plexaro::testing::FakeIpcChannel channel({.maxReadPiece = 7, .maxWritePiece = 3});
    LoggerSink loggerSink;
    MonitorSink monitorSink;
    nvllog::CLoggerCodec logger(&channel.A(), &loggerSink);
    nvllog::CLogMonitorCodec monitor(&channel.B(), &monitorSink);
    logger.Log("Configuration Server", 2, 1700000000, "line one\r\nline two \xE9\xFF");
    logger.Log("", 6, -1, "");
    channel.Pump();
    EXPECT_EQ(monitorSink.entries,
              (std::vector<std::string>{
                  "Configuration Server|2|1700000000|line one\r\nline two \xE9\xFF", "|6|-1|"}));
    channel.Hangup(1);
    channel.Pump();
    EXPECT_TRUE(loggerSink.closed);
}

TEST(LogMsg, MonitorIgnoresOtherMessages) {
    plexaro::testing::FakeIpcChannel channel;
    MonitorSink sink;
    nvllog::CLogMonitorCodec monitor(&channel.A(), &sink);
    RawPeer peer(&channel.B());
    peer.Send(65538, Body(2, 1, 1, 1, "ab"));
    peer.Send(65537, Body(4, 9, 1, 1, "ab"));
    channel.Pump();
    EXPECT_EQ(sink.entries, std::vector<std::string>{"a|4|9|b"});
    EXPECT_FALSE(sink.closed);
}

TEST(LogMsg, HeaderDecodedFromRawBytes) {
    const Bytes body = Body(5, 77, 6, 4, "SourceText");
    std::int32_t level = 0;
    std::int64_t time = 0;
    std::string source = "unchanged";
    nvllog::CLogRouterCodec::DecodeLogMsgHdr(body.data(), body.size(), level, time, source);
    EXPECT_EQ(level, 5);
    EXPECT_EQ(time, 77);
    EXPECT_EQ(source, "Source");

    // Only the header and the source are needed: the text may be missing.
    source.clear();
    nvllog::CLogRouterCodec::DecodeLogMsgHdr(body.data(), 1 + 4 + 8 + 8 + 8 + 6, level, time,
                                             source);
    EXPECT_EQ(source, "Source");

    for (std::size_t size : {std::size_t{0}, std::size_t{12}, std::size_t{28}, std::size_t{33}}) {
        source = "unchanged";
        EXPECT_THROW(
            nvllog::CLogRouterCodec::DecodeLogMsgHdr(body.data(), size, level, time, source),
            btl::BTLBufferUnderrunException)
            << size;
        EXPECT_EQ(source, "unchanged");
    }
}

TEST(LogMsg, HostileLengthsDropTheLink) {
    const std::uint64_t huge = std::uint64_t{1} << 63;
    struct Case {
        std::uint64_t source;
        std::uint64_t text;
    };
    // Each length alone too long, and two that only overflow when added.
    for (const Case& c :
         {Case{huge, 1}, Case{1, huge}, Case{huge, huge}, Case{~0ull, 3}, Case{2, ~0ull - 1}}) {
        nvldata::testing::LogCapture log;
        plexaro::testing::FakeIpcChannel channel;
        MonitorSink sink;
        nvllog::CLogMonitorCodec monitor(&channel.A(), &sink);
        RawPeer peer(&channel.B());
        peer.Send(65537, Body(2, 1, c.source, c.text, "abc"));
        channel.Pump();
        EXPECT_TRUE(sink.entries.empty());
        EXPECT_TRUE(sink.closed);
        EXPECT_FALSE(log.At(btl::LOG_LEVEL_ERROR).empty());
    }
}

}  // namespace
