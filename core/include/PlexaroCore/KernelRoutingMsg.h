#pragma once

// nvlipcrt::CKernelRoutingMsg: the Kernel's reader and per-recipient writer of framed message
// bodies (the frame is described in RoutingFrame.h). The Kernel and the Status Server route
// every framed link with it, without decoding the messages:
//
//   on a message from handler S:  PrepareRead(id, length); driver->ReadMsg(&msg);
//                                 if (msg.Parse()) for each recipient R:
//                                     msg.PrepareWrite(S, R); toR->WriteMsg(msg);
//
// The copy written for R is the delivered body: S's ID, then the fields with the framing
// removed and only the tear-offs meant for R. It keeps the message type ID it arrived with.
//
// The buffer only grows (in 4096-byte steps) and the tables are reused from message to message,
// so routing allocates nothing once the largest message has been seen. One object belongs to
// one link endpoint, used by one thread at a time.

#include <Brantel/BTLPersist.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace nvlipcrt {

class CKernelRoutingMsg : public btl::IBTLIpcMsg {
public:
    static constexpr std::size_t c_bufferStep_bytes = 4096;

    CKernelRoutingMsg();
    CKernelRoutingMsg(const CKernelRoutingMsg&) = delete;
    CKernelRoutingMsg& operator=(const CKernelRoutingMsg&) = delete;
    ~CKernelRoutingMsg() = default;

    // Keeps the message type ID and body length of the message about to be read; grows the
    // buffer (old content dropped) when the body does not fit.
    void PrepareRead(std::uint32_t msgId, std::uint32_t length);
    // Reads the body's bytes into the buffer (called by the driver's ReadMsg).
    void Stream(btl::IBTLInStream& in) override;
    // Reads the frame. False for a malformed body (a packed number or position that leads
    // outside the body, or a tear-off chain that does not end at 0), after an error line: the
    // message must then not be routed.
    bool Parse();

    // The recipients listed by the frame header.
    std::size_t GetRecipIdCount() const { return m_frameRecipients; }
    std::int32_t GetRecipId(std::size_t index) const { return m_ids[index]; }

    // The sender's ID to lead the delivered body, and the recipient whose copy comes next.
    void PrepareWrite(std::int32_t senderId, std::int32_t recipientId);
    // Writes the delivered body for the recipient given to PrepareWrite.
    void Stream(btl::IBTLOutStream& out) const override;
    std::uint32_t GetMsgId() const override { return m_msgId; }

    std::uint32_t GetBodyLength() const { return m_bodyLength; }
    std::size_t GetTearOffCount() const { return m_tearOffs.size(); }

private:
    struct TearOff {
        std::size_t start;          // first byte of its header
        std::size_t totalLength;    // header, content and trailer
        std::size_t content;        // first byte of its content
        std::size_t contentLength;  //
        std::size_t firstId;        // index of its first ID in m_ids
        std::size_t idCount;        // 0: every recipient
    };

    void ResetState();
    bool ShouldStreamTearOff(std::size_t index) const;
    bool ReadIds(std::size_t& pos, std::size_t end, std::uint64_t count);
    bool Malformed(const char* what);

    std::uint32_t m_msgId = 0;
    std::int32_t m_recipient = -1;
    std::int32_t m_senderId = -1;
    std::uint32_t m_bodyLength = 0;
    std::unique_ptr<unsigned char[]> m_buffer;
    std::size_t m_capacity = 0;
    // The frame header's IDs, then every tear-off header's IDs.
    std::vector<std::int32_t> m_ids;
    // Last tear-off of the body first.
    std::vector<TearOff> m_tearOffs;
    std::size_t m_headerEnd = 0;
    // One past the last byte of the message's own fields (where the frame trailer begins).
    std::size_t m_fieldsEnd = 0;
    std::size_t m_frameRecipients = 0;
};

}  // namespace nvlipcrt
