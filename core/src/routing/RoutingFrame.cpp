#include <PlexaroCore/RoutingFrame.h>

#include <Brantel/BTLException.h>
#include <Brantel/BTLLogging.h>

#include "routing/PackedNumber.h"

namespace nvlipcrt {

void CRoutingFrame::BeginFrame(const std::int32_t* ids, std::size_t count,
                               btl::IBTLOutStream& out) {
    m_lastTearOffEnd = 0;
    packed::Write(out, count);
    packed::WriteIds(out, ids, count);
}

void CRoutingFrame::EndFrame(btl::IBTLOutStream& out) {
    packed::WriteReversed(out, m_lastTearOffEnd);
}

void CRoutingFrame::BeginTearOff(const std::int32_t* ids, std::size_t count,
                                 btl::IBTLOutStream& out) {
    m_tearOffStart = out.GetCount();
    packed::Write(out, count);
    packed::WriteIds(out, ids, count);
}

void CRoutingFrame::EndTearOff(btl::IBTLOutStream& out) {
    const std::uint64_t contentEnd = out.GetCount();
    packed::WriteReversed(out, static_cast<std::uint32_t>(contentEnd - m_tearOffStart));
    packed::WriteReversed(out, m_lastTearOffEnd);
    m_lastTearOffEnd = out.GetCount();
}

void CRoutingInfo::Stream(btl::IBTLOutStream& out) const {
    packed::Write(out, packed::FromId(m_senderId));
}

void CRoutingInfo::Stream(btl::IBTLInStream& in) {
    std::uint64_t value = 0;
    for (std::size_t k = 0; k < packed::c_maxBytes; ++k) {
        unsigned char byte = 0;
        in.GetRaw(byte);
        value = (value << 7) | (byte & 0x7F);
        if ((byte & 0x80) != 0) {
            m_senderId = packed::ToId(value);
            return;
        }
    }
    btl::LogErr("Malformed routing information: the sender ID runs past %zu bytes",
                packed::c_maxBytes);
    throw btl::BTLIPCException();
}

}  // namespace nvlipcrt
