#include <PlexaroCore/KernelRoutingMsg.h>

#include <PlexaroCore/RoutingFrame.h>

#include <Brantel/BTLLogging.h>

#include "routing/PackedNumber.h"

namespace nvlipcrt {

namespace {
constexpr std::size_t c_initialIds = 64;
constexpr std::size_t c_initialTearOffs = 32;
}  // namespace

CKernelRoutingMsg::CKernelRoutingMsg()
    : m_buffer(std::make_unique_for_overwrite<unsigned char[]>(c_bufferStep_bytes)),
      m_capacity(c_bufferStep_bytes) {
    m_ids.reserve(c_initialIds);
    m_tearOffs.reserve(c_initialTearOffs);
}

void CKernelRoutingMsg::PrepareRead(std::uint32_t msgId, std::uint32_t length) {
    m_msgId = msgId;
    m_bodyLength = length;
    if (length > m_capacity) {
        const std::size_t capacity =
            (length + c_bufferStep_bytes - 1) / c_bufferStep_bytes * c_bufferStep_bytes;
        m_buffer = std::make_unique_for_overwrite<unsigned char[]>(capacity);
        m_capacity = capacity;
    }
}

void CKernelRoutingMsg::Stream(btl::IBTLInStream& in) {
    in.ReadBytes(m_buffer.get(), m_bodyLength);
}

void CKernelRoutingMsg::ResetState() {
    m_ids.clear();
    m_tearOffs.clear();
    m_headerEnd = 0;
    m_fieldsEnd = 0;
    m_frameRecipients = 0;
}

bool CKernelRoutingMsg::Malformed(const char* what) {
    btl::LogErr("Malformed routing frame in message [id: %#x, length: %u]: %s - not routed",
                m_msgId, m_bodyLength, what);
    ResetState();
    return false;
}

bool CKernelRoutingMsg::ReadIds(std::size_t& pos, std::size_t end, std::uint64_t count) {
    // Every ID takes at least one byte: a count beyond the bytes left is malformed, and checked
    // before the table grows.
    if (count > end - pos) return false;
    for (std::uint64_t k = 0; k < count; ++k) {
        std::uint64_t id = 0;
        if (!packed::ReadForward(m_buffer.get(), pos, end, id)) return false;
        m_ids.push_back(packed::ToId(id));
    }
    return true;
}

bool CKernelRoutingMsg::Parse() {
    ResetState();
    const unsigned char* body = m_buffer.get();
    const std::size_t length = m_bodyLength;

    std::size_t pos = 0;
    std::uint64_t count = 0;
    if (!packed::ReadForward(body, pos, length, count)) return Malformed("bad frame header");
    if (!ReadIds(pos, length, count)) return Malformed("bad recipient list");
    m_frameRecipients = static_cast<std::size_t>(count);
    m_headerEnd = pos;

    std::uint64_t next = 0;
    std::size_t trailerStart = 0;
    if (!packed::ReadBackward(body, length, m_headerEnd, next, trailerStart))
        return Malformed("bad frame trailer");
    m_fieldsEnd = trailerStart;

    // Walk the tear-off chain from the last tear-off back to the first. Each link must point
    // strictly before the tear-off it leads from, so the walk ends.
    std::size_t limit = m_fieldsEnd;
    while (next != 0) {
        if (next > limit || next <= m_headerEnd) return Malformed("tear-off outside the body");
        const std::size_t end = static_cast<std::size_t>(next);
        std::uint64_t link = 0;
        std::uint64_t tearOffLength = 0;
        std::size_t linkStart = 0;
        std::size_t contentEnd = 0;
        if (!packed::ReadBackward(body, end, m_headerEnd, link, linkStart) ||
            !packed::ReadBackward(body, linkStart, m_headerEnd, tearOffLength, contentEnd))
            return Malformed("bad tear-off trailer");
        if (tearOffLength > contentEnd - m_headerEnd) return Malformed("bad tear-off length");
        const std::size_t start = contentEnd - static_cast<std::size_t>(tearOffLength);
        std::size_t at = start;
        std::uint64_t idCount = 0;
        const std::size_t firstId = m_ids.size();
        if (!packed::ReadForward(body, at, contentEnd, idCount) ||
            !ReadIds(at, contentEnd, idCount))
            return Malformed("bad tear-off header");
        if (link != 0 && (link > start || link < m_headerEnd))
            return Malformed("bad tear-off link");
        m_tearOffs.push_back(TearOff{start, end - start, at, contentEnd - at, firstId,
                                     static_cast<std::size_t>(idCount)});
        limit = start;
        next = link;
    }
    return true;
}

void CKernelRoutingMsg::PrepareWrite(std::int32_t senderId, std::int32_t recipientId) {
    m_senderId = senderId;
    m_recipient = recipientId;
}

bool CKernelRoutingMsg::ShouldStreamTearOff(std::size_t index) const {
    const TearOff& tearOff = m_tearOffs[index];
    if (tearOff.idCount == 0) return true;
    for (std::size_t k = 0; k < tearOff.idCount; ++k)
        if (m_ids[tearOff.firstId + k] == m_recipient) return true;
    return false;
}

void CKernelRoutingMsg::Stream(btl::IBTLOutStream& out) const {
    CRoutingInfo(m_senderId).Stream(out);
    const unsigned char* body = m_buffer.get();
    std::size_t pos = m_headerEnd;
    for (std::size_t k = m_tearOffs.size(); k-- > 0;) {
        const TearOff& tearOff = m_tearOffs[k];
        if (tearOff.start > pos) out.WriteBytes(body + pos, tearOff.start - pos);
        if (ShouldStreamTearOff(k) && tearOff.contentLength != 0)
            out.WriteBytes(body + tearOff.content, tearOff.contentLength);
        pos = tearOff.start + tearOff.totalLength;
    }
    if (m_fieldsEnd > pos) out.WriteBytes(body + pos, m_fieldsEnd - pos);
}

}  // namespace nvlipcrt
