#pragma once

// The log message (ID 65537) that every server process and handler program sends to the Status
// Server for each entry of its log, and the codecs of the logging links:
//
//   logmsg::CLogMsg          the message
//   nvllog::CLoggerCodec     the sending side (handler framework, Kernel, Configuration
//                            Server, System Manager)
//   nvllog::CLogMonitorCodec the receiving side of a log subscriber (Status Tool, StatusLink)
//   nvllog::CLogRouterCodec  how the Status Server recognises a log message and reads its header
//                            from the received bytes without building the message
//
// Body (numbers little-endian): a routing frame opening with no recipients; level (4, signed);
// time (8, signed, seconds since 1970 UTC); source length (8); text length (8); source bytes;
// text bytes (neither terminated, no character set conversion); the frame's closing. Both
// lengths come before both strings, so the level, time and source can be read from the start
// of a body alone.
//
// Reading checks both lengths against the bytes left, one at a time and then their sum, before
// the one allocation that holds both strings: a hostile length throws
// btl::BTLBufferUnderrunException and allocates nothing.

#include <Brantel/BTLIpcMsgDriverEx.h>
#include <Brantel/BTLPersist.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace btl {
class IBTLIpcIO;
}

namespace logmsg {

class CLogMsg : public btl::IBTLIpcMsg {
public:
    static constexpr std::uint32_t c_msgId = 65537;

    // For receiving: empty; reading fills its own buffer.
    CLogMsg() = default;
    // For sending: points at the caller's strings (null-terminated; null reads as empty), copies
    // nothing.
    CLogMsg(const char* source, std::int32_t level, std::int64_t time, const char* text);
    CLogMsg(const CLogMsg&) = delete;
    CLogMsg& operator=(const CLogMsg&) = delete;
    ~CLogMsg() = default;

    void Stream(btl::IBTLOutStream& out) const override;
    void Stream(btl::IBTLInStream& in) override;
    std::uint32_t GetMsgId() const override { return c_msgId; }

    // After reading, both strings are null-terminated and live as long as the message (or until
    // FreeBuffer).
    const char* GetSource() const { return m_source; }
    std::uint64_t GetSourceLength() const { return m_sourceLength; }
    std::int32_t GetLevel() const { return m_level; }
    std::int64_t GetTime() const { return m_time; }
    const char* GetText() const { return m_text; }
    std::uint64_t GetTextLength() const { return m_textLength; }
    void FreeBuffer();

    // Reads the routing frame opening, level, time, both lengths and the source name from a
    // received body of `size` bytes. Throws btl::BTLBufferUnderrunException (copying nothing)
    // when the block ends first.
    static void DecodeHeader(const void* bytes, std::size_t size, std::int32_t& level,
                             std::int64_t& time, std::string& source);

private:
    const char* m_source = "";
    std::uint64_t m_sourceLength = 0;
    std::int32_t m_level = 0;
    std::int64_t m_time = 0;
    const char* m_text = "";
    std::uint64_t m_textLength = 0;
    std::unique_ptr<char[]> m_buffer;
};

}  // namespace logmsg

namespace nvllog {

class ILoggerSink {
public:
    virtual void OnLogLinkClosed(btl::BTLIpcMsgDriverEx* driver) = 0;

protected:
    ~ILoggerSink() = default;
};

class ILogMonitorSink {
public:
    // Both strings null-terminated, valid only during the call.
    virtual void OnLogMsg(const char* source, std::int32_t level, std::int64_t time,
                          const char* text) = 0;
    virtual void OnLogLinkClosed(btl::BTLIpcMsgDriverEx* driver) = 0;

protected:
    ~ILogMonitorSink() = default;
};

// Sends log entries. Log may be called on any thread (the driver serialises writers); it never
// reports a failed write: a closed link is reported through OnLogLinkClosed, and the owner
// reconnects.
class CLoggerCodec : public btl::IBTLIpcMsgDriverExSink {
public:
    CLoggerCodec(btl::IBTLIpcIO* io, ILoggerSink* sink);
    CLoggerCodec(const CLoggerCodec&) = delete;
    CLoggerCodec& operator=(const CLoggerCodec&) = delete;
    ~CLoggerCodec() override;

    void Log(const char* source, std::int32_t level, std::int64_t time, const char* text);
    btl::BTLIpcMsgDriverEx& GetDriver() { return *m_driver; }

    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx*, std::uint32_t, std::uint32_t) override {}
    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx* driver) override;

private:
    ILoggerSink* m_sink;
    std::unique_ptr<btl::BTLIpcMsgDriverEx> m_driver;
};

// Receives log entries; any other message ID is skipped.
class CLogMonitorCodec : public btl::IBTLIpcMsgDriverExSink {
public:
    CLogMonitorCodec(btl::IBTLIpcIO* io, ILogMonitorSink* sink);
    CLogMonitorCodec(const CLogMonitorCodec&) = delete;
    CLogMonitorCodec& operator=(const CLogMonitorCodec&) = delete;
    ~CLogMonitorCodec() override;

    btl::BTLIpcMsgDriverEx& GetDriver() { return *m_driver; }

    void OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                            std::uint32_t bodyLength) override;
    void OnIpcDriverClose(btl::BTLIpcMsgDriverEx* driver) override;

private:
    ILogMonitorSink* m_sink;
    std::unique_ptr<btl::BTLIpcMsgDriverEx> m_driver;
};

class CLogRouterCodec {
public:
    static std::uint32_t GetLogMsgId() { return logmsg::CLogMsg::c_msgId; }
    static void DecodeLogMsgHdr(const void* bytes, std::size_t size, std::int32_t& level,
                                std::int64_t& time, std::string& source) {
        logmsg::CLogMsg::DecodeHeader(bytes, size, level, time, source);
    }
};

}  // namespace nvllog
