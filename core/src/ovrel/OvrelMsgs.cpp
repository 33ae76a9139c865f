#include <PlexaroCore/OvrelMsgs.h>
#include <PlexaroCore/RoutingFrame.h>

namespace ovrel {

void COvrelStatusData::Stream(btl::IBTLOutStream& out) const {
    out << name;
    for (std::uint64_t counter : counters) out.WriteUInt64(counter);
}

void COvrelStatusData::Stream(btl::IBTLInStream& in) {
    in >> name;
    for (std::uint64_t& counter : counters) in.ReadUInt64(counter);
}

void COvrelStatusPage::Stream(btl::IBTLOutStream& out) const {
    out.WriteUInt64(lines.size());
    for (const std::string& line : lines) out << line;
}

void COvrelStatusPage::Stream(btl::IBTLInStream& in) {
    std::uint64_t count = 0;
    in.ReadUInt64(count);
    // Each line takes at least its 4-byte length.
    btl::CheckRemaining(in, count, 4);
    lines.clear();
    lines.reserve(count);
    for (std::uint64_t k = 0; k < count; ++k) {
        lines.emplace_back();
        in >> lines.back();
    }
}

namespace msgs {

void CBaseMsg::Stream(btl::IBTLOutStream& out) const {
    nvlipcrt::CRoutingFrame frame;
    frame.BeginFrame(&m_dest, 1, out);
    WriteFields(out);
    frame.EndFrame(out);
}

void CBaseMsg::Stream(btl::IBTLInStream& in) {
    nvlipcrt::CRoutingInfo sender;
    sender.Stream(in);
    m_sender = sender.GetSenderId();
    ReadFields(in);
}

void CBaseResponseMsg::WriteFields(btl::IBTLOutStream& out) const {
    out << m_record;
    out.WriteInt(m_sequence);
}

void CBaseResponseMsg::ReadFields(btl::IBTLInStream& in) {
    in >> m_record;
    in.ReadInt(m_sequence);
}

void CACKMsg::WriteFields(btl::IBTLOutStream& out) const {
    CBaseResponseMsg::WriteFields(out);
    out.WriteInt(m_value);
    out.WriteBool(m_flag);
}

void CACKMsg::ReadFields(btl::IBTLInStream& in) {
    CBaseResponseMsg::ReadFields(in);
    in.ReadInt(m_value);
    in.ReadBool(m_flag);
}

// The wire keeps the values in the order first, second, fourth, fifth, third.
static constexpr int c_throttleWireOrder[5] = {0, 1, 3, 4, 2};

void CThrottleMsg::WriteFields(btl::IBTLOutStream& out) const {
    CBaseResponseMsg::WriteFields(out);
    for (int index : c_throttleWireOrder) out.WriteInt(m_values[index]);
}

void CThrottleMsg::ReadFields(btl::IBTLInStream& in) {
    CBaseResponseMsg::ReadFields(in);
    for (int index : c_throttleWireOrder) in.ReadInt(m_values[index]);
}

void CNAKMsg::WriteFields(btl::IBTLOutStream& out) const {
    CBaseResponseMsg::WriteFields(out);
    out.WriteInt(m_code);
}

void CNAKMsg::ReadFields(btl::IBTLInStream& in) {
    CBaseResponseMsg::ReadFields(in);
    in.ReadInt(m_code);
}

}  // namespace msgs
}  // namespace ovrel
