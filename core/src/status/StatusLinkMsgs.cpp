#include <PlexaroCore/RoutingFrame.h>
#include <PlexaroCore/StatusLinkMsgs.h>

#include <atomic>

namespace nvlstatus {

namespace {

std::atomic<std::int32_t>& ChallengeCounter() {
    static std::atomic<std::int32_t> counter{0};
    return counter;
}

void WriteIdentity(btl::IBTLOutStream& out, const HierarchyItemID& path) {
    out.WriteUChar(path.empty() ? 1 : 0);
}

}  // namespace

void CStatusMsgBase::Stream(btl::IBTLOutStream& out) const {
    nvlipcrt::CRoutingFrame frame;
    if (m_recipient != -1)
        frame.BeginFrame(&m_recipient, 1, out);
    else
        frame.BeginFrame(m_recipients.ids, m_recipients.count, out);
    WriteFields(out, frame);
    frame.EndFrame(out);
}

void CStatusMsgBase::Stream(btl::IBTLInStream& in) {
    nvlipcrt::CRoutingInfo sender;
    sender.Stream(in);
    m_sender = sender.GetSenderId();
    ReadFields(in);
}

void CFTOLActivateMsg::Stream(btl::IBTLOutStream& out) const {
    nvlipcrt::CRoutingInfo(m_value).Stream(out);
}

void CFTOLActivateMsg::Stream(btl::IBTLInStream& in) {
    nvlipcrt::CRoutingInfo value;
    value.Stream(in);
    m_value = value.GetSenderId();
}

void CStatusProviderSendMsg::WriteFields(btl::IBTLOutStream& out,
                                         nvlipcrt::CRoutingFrame& frame) const {
    if (m_toWrite != nullptr)
        m_toWrite->Stream(out, frame);
    else
        m_read.Stream(out, frame);
}

void CStatusProviderSubscriptionResponse::WriteFields(btl::IBTLOutStream& out,
                                                      nvlipcrt::CRoutingFrame&) const {
    WriteIdentity(out, m_path);
    out.WriteBool(m_flag);
    if (m_path.empty())
        out.WriteUInt(m_numericId);
    else
        WritePath(out, m_path);
}

void CStatusProviderSubscriptionResponse::ReadFields(btl::IBTLInStream& in) {
    unsigned char byNumber = 0;
    in.ReadUChar(byNumber);
    in.ReadBool(m_flag);
    if (byNumber != 0)
        in.ReadUInt(m_numericId);
    else
        ReadPath(in, m_path);
}

CStatusProviderLogonChallengeMsg::CStatusProviderLogonChallengeMsg(std::int32_t recipient,
                                                                   const std::string& user,
                                                                   const std::string& text1,
                                                                   const std::string& text2)
    : CStatusMsgBase(recipient),
      m_challengeId(ChallengeCounter().fetch_add(1) + 1),
      m_user(user),
      m_text1(text1),
      m_text2(text2) {}

void CStatusProviderLogonChallengeMsg::WriteFields(btl::IBTLOutStream& out,
                                                   nvlipcrt::CRoutingFrame&) const {
    out.WriteInt(m_challengeId);
    out << m_user << m_text1 << m_text2;
}

void CStatusProviderLogonChallengeMsg::ReadFields(btl::IBTLInStream& in) {
    in.ReadInt(m_challengeId);
    in >> m_user >> m_text1 >> m_text2;
}

void CStatusProviderControlResponseMsg::WriteFields(btl::IBTLOutStream& out,
                                                    nvlipcrt::CRoutingFrame&) const {
    out.WriteUShort(m_controlId);
    out.WriteUShort(m_commandId);
    m_params.Stream(out);
    out.WriteUInt(m_value);
    out.WriteBool(m_flag);
    m_target.Stream(out);
}

void CStatusProviderControlResponseMsg::ReadFields(btl::IBTLInStream& in) {
    in.ReadUShort(m_controlId);
    in.ReadUShort(m_commandId);
    m_params.Stream(in);
    in.ReadUInt(m_value);
    in.ReadBool(m_flag);
    m_target.Stream(in);
}

void CStatusSubscriberControlMsg::WriteFields(btl::IBTLOutStream& out,
                                              nvlipcrt::CRoutingFrame&) const {
    out.WriteUShort(m_controlId);
    out.WriteUShort(m_commandId);
    m_params.Stream(out);
    out.WriteUInt(0xFFFFFFFFu);
    m_target.Stream(out);
}

void CStatusSubscriberControlMsg::ReadFields(btl::IBTLInStream& in) {
    in.ReadUShort(m_controlId);
    in.ReadUShort(m_commandId);
    m_params.Stream(in);
    in.ReadUInt(m_value);
    m_target.Stream(in);
}

void CStatusSubscriberSubscriptionMsg::WriteFields(btl::IBTLOutStream& out,
                                                   nvlipcrt::CRoutingFrame&) const {
    WriteIdentity(out, m_path);
    out.WriteBool(m_open);
    out.WriteBool(m_flag);
    if (m_path.empty())
        out.WriteUInt(m_numericId);
    else
        WritePath(out, m_path);
}

void CStatusSubscriberSubscriptionMsg::ReadFields(btl::IBTLInStream& in) {
    unsigned char byNumber = 0;
    in.ReadUChar(byNumber);
    in.ReadBool(m_open);
    in.ReadBool(m_flag);
    if (byNumber != 0)
        in.ReadUInt(m_numericId);
    else
        ReadPath(in, m_path);
}

}  // namespace nvlstatus
