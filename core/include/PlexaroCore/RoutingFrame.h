#pragma once

// The Kernel routing frame, sender side: every message on a handler's data and status data
// links, and every log message, travels as a framed body that lists its recipients, so that the
// Kernel can route it without decoding it (KernelRoutingMsg.h is the Kernel's side).
//
// Framed body:  frame header    N (packed), N recipient handler IDs (packed)
//               message fields  in which tear-offs may stand, one after the other, never nested
//               frame trailer   the position just past the last tear-off (reversed packed), or 0
// Tear-off:     header          M (packed), M handler IDs (packed); M = 0 means every recipient
//               content
//               trailer         its length L from its header's first byte to the end of its
//                               content, then the link: the position just past the previous
//                               tear-off's trailer, or 0 (both reversed packed)
// Delivered body (what one recipient reads): the sender's ID (packed), then the fields with all
// framing removed and each tear-off replaced by its content when it names no recipient or
// names this one, by nothing otherwise.
//
// Packed number: 7-bit groups, most significant first, one byte each; the last byte (and only
// it) has its high bit set: 0 is 80, 5 is 85, 300 is 02 AC, 16384 is 01 00 80. At most 5 bytes
// (35 bits). A handler ID packs its 32-bit pattern sign-extended to 35 bits: -1 is
// 7F 7F 7F 7F FF. A reversed packed number is the same bytes in the opposite order (300 is
// AC 02), read backwards from the end of a body.
//
// Positions are byte offsets from the first byte of the message body, taken from the output
// stream's count of bytes written (which starts at 0 for each body, in the measuring pass and
// in the writing pass alike).

#include <Brantel/BTLPersist.h>

#include <cstddef>
#include <cstdint>

namespace nvlipcrt {

// Writes one framed body. Local to the writing of one message (each Stream pass makes its own).
class CRoutingFrame {
public:
    CRoutingFrame() = default;

    // Writes the frame header; a message to one handler passes a list of one.
    void BeginFrame(const std::int32_t* ids, std::size_t count, btl::IBTLOutStream& out);
    // Writes the frame trailer.
    void EndFrame(btl::IBTLOutStream& out);
    // Opens a tear-off for the listed recipients (none: every recipient of the message).
    void BeginTearOff(const std::int32_t* ids, std::size_t count, btl::IBTLOutStream& out);
    // Closes the open tear-off.
    void EndTearOff(btl::IBTLOutStream& out);

private:
    std::uint64_t m_tearOffStart = 0;
    std::uint64_t m_lastTearOffEnd = 0;
};

// The sender's handler ID that leads every delivered body; -1 when not set.
class CRoutingInfo : public btl::IBTLPersist {
public:
    CRoutingInfo() = default;
    explicit CRoutingInfo(std::int32_t senderId) : m_senderId(senderId) {}
    CRoutingInfo(const CRoutingInfo&) = default;
    CRoutingInfo& operator=(const CRoutingInfo&) = default;
    ~CRoutingInfo() = default;

    std::int32_t GetSenderId() const { return m_senderId; }

    // Writes the sender ID packed.
    void Stream(btl::IBTLOutStream& out) const override;
    // Reads a packed number byte by byte and keeps its low 32 bits. A number longer than five
    // bytes is malformed: logged, and btl::BTLIPCException thrown (the link's driver then drops
    // the link); a body that ends first throws btl::BTLBufferUnderrunException.
    void Stream(btl::IBTLInStream& in) override;

private:
    std::int32_t m_senderId = -1;
};

}  // namespace nvlipcrt
