#include <PlexaroCore/LogMsg.h>

#include <PlexaroCore/RoutingFrame.h>

#include <Brantel/BTLBinaryStream.h>

#include <cstring>

namespace logmsg {

namespace {

// Reads the routing information (discarded), level, time and both lengths; the source length
// is checked against the bytes left.
void ReadHeader(btl::IBTLInStream& in, std::int32_t& level, std::int64_t& time,
                std::uint64_t& sourceLength, std::uint64_t& textLength) {
    nvlipcrt::CRoutingInfo routing;
    routing.Stream(in);
    in.ReadInt(level);
    in.ReadInt64(time);
    in.ReadUInt64(sourceLength);
    in.ReadUInt64(textLength);
    btl::CheckRemaining(in, sourceLength);
}

}  // namespace

CLogMsg::CLogMsg(const char* source, std::int32_t level, std::int64_t time, const char* text)
    : m_source(source != nullptr ? source : ""),
      m_sourceLength(std::strlen(m_source)),
      m_level(level),
      m_time(time),
      m_text(text != nullptr ? text : ""),
      m_textLength(std::strlen(m_text)) {}

void CLogMsg::Stream(btl::IBTLOutStream& out) const {
    nvlipcrt::CRoutingFrame frame;
    frame.BeginFrame(nullptr, 0, out);
    out.WriteInt(m_level);
    out.WriteInt64(m_time);
    out.WriteUInt64(m_sourceLength);
    out.WriteUInt64(m_textLength);
    out.WriteBytes(m_source, m_sourceLength);
    out.WriteBytes(m_text, m_textLength);
    frame.EndFrame(out);
}

void CLogMsg::Stream(btl::IBTLInStream& in) {
    std::uint64_t sourceLength = 0;
    std::uint64_t textLength = 0;
    ReadHeader(in, m_level, m_time, sourceLength, textLength);
    // Each length alone, then the text against what the source leaves: the sum of two hostile
    // lengths is never formed.
    btl::CheckRemaining(in, textLength);
    const std::size_t remaining = in.GetRemaining();
    if (remaining != btl::c_nRemainingUnknown && textLength > remaining - sourceLength)
        throw btl::BTLBufferUnderrunException();
    // A stream that cannot tell its length bounds nothing; the driver's bodies always can.
    if (in.GetRemaining() == btl::c_nRemainingUnknown &&
        (sourceLength > btl::c_nIpcMaxBodyBytes || textLength > btl::c_nIpcMaxBodyBytes))
        throw btl::BTLBufferUnderrunException();
    auto buffer = std::make_unique_for_overwrite<char[]>(sourceLength + textLength + 2);
    in.ReadBytes(buffer.get(), sourceLength);
    buffer[sourceLength] = '\0';
    in.ReadBytes(buffer.get() + sourceLength + 1, textLength);
    buffer[sourceLength + 1 + textLength] = '\0';
    m_buffer = std::move(buffer);
    m_source = m_buffer.get();
    m_sourceLength = sourceLength;
    m_text = m_buffer.get() + sourceLength + 1;
    m_textLength = textLength;
}

void CLogMsg::FreeBuffer() {
    m_buffer.reset();
    m_source = "";
    m_text = "";
    m_sourceLength = 0;
    m_textLength = 0;
}

void CLogMsg::DecodeHeader(const void* bytes, std::size_t size, std::int32_t& level,
                           std::int64_t& time, std::string& source) {
    btl::BTLBinaryMemoryReader reader(bytes, size);
    btl::BTLBinaryInStream in(&reader);
    std::uint64_t sourceLength = 0;
    std::uint64_t textLength = 0;
    std::int32_t readLevel = 0;
    std::int64_t readTime = 0;
    ReadHeader(in, readLevel, readTime, sourceLength, textLength);
    level = readLevel;
    time = readTime;
    btl::ReadStringBytes(in, sourceLength, source);
}

}  // namespace logmsg

namespace nvllog {

CLoggerCodec::CLoggerCodec(btl::IBTLIpcIO* io, ILoggerSink* sink)
    : m_sink(sink),
      m_driver(std::make_unique<btl::BTLIpcMsgDriverEx>(io, btl::eWriteImmediate, this, 16)) {}

CLoggerCodec::~CLoggerCodec() = default;

void CLoggerCodec::Log(const char* source, std::int32_t level, std::int64_t time,
                       const char* text) {
    logmsg::CLogMsg message(source, level, time, text);
    m_driver->WriteMsg(message);
}

void CLoggerCodec::OnIpcDriverClose(btl::BTLIpcMsgDriverEx* driver) {
    m_sink->OnLogLinkClosed(driver);
}

CLogMonitorCodec::CLogMonitorCodec(btl::IBTLIpcIO* io, ILogMonitorSink* sink)
    : m_sink(sink),
      m_driver(std::make_unique<btl::BTLIpcMsgDriverEx>(io, btl::eWriteImmediate, this, 16)) {}

CLogMonitorCodec::~CLogMonitorCodec() = default;

void CLogMonitorCodec::OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                                          std::uint32_t) {
    if (msgId != logmsg::CLogMsg::c_msgId) return;
    logmsg::CLogMsg message;
    driver->ReadMsg(&message);
    m_sink->OnLogMsg(message.GetSource(), message.GetLevel(), message.GetTime(), message.GetText());
    message.FreeBuffer();
}

void CLogMonitorCodec::OnIpcDriverClose(btl::BTLIpcMsgDriverEx* driver) {
    m_sink->OnLogLinkClosed(driver);
}

}  // namespace nvllog
