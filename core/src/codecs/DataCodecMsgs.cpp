#include <PlexaroCore/DataCodecMsgs.h>

#include <PlexaroCore/RoutingFrame.h>

namespace nvldata {

std::string GetRecipientsText(const std::int32_t* ids, std::size_t count) {
    std::string text = "[";
    for (std::size_t k = 0; k < count; ++k) {
        if (k != 0) text += '+';
        text += std::to_string(ids[k]);
    }
    text += ']';
    return text;
}

void CRecordSourceMappingDetail::Stream(btl::IBTLOutStream& out) const {
    out << m_sourceHandler << m_sourceRecordSet << m_sourceRecord << m_sourceField << m_destField;
}

void CRecordSourceMappingDetail::Stream(btl::IBTLInStream& in) {
    in >> m_sourceHandler >> m_sourceRecordSet >> m_sourceRecord >> m_sourceField >> m_destField;
}

std::string CRecordSourceMappingDetail::GetText() const {
    return "{ src_hand [" + m_sourceHandler + "], src_rs [" + m_sourceRecordSet + "], src_rec [" +
           m_sourceRecord + "], src_fld [" + m_sourceField + "], dest_fld [" + m_destField + "] }";
}

std::string GetDetailsText(const CRecordSourceMappingDetails& details) {
    std::string text;
    for (const CRecordSourceMappingDetail& detail : details) {
        if (!text.empty()) text += ' ';
        text += detail.GetText();
    }
    return text;
}

namespace msgs {

void CBaseMsg::Stream(btl::IBTLOutStream& out) const {
    nvlipcrt::CRoutingFrame frame;
    if (m_dest != -1) {
        frame.BeginFrame(&m_dest, 1, out);
    } else {
        frame.BeginFrame(m_recipients.ids, m_recipients.count, out);
    }
    WriteFields(out, frame);
    frame.EndFrame(out);
}

void CBaseMsg::Stream(btl::IBTLInStream& in) {
    nvlipcrt::CRoutingInfo info;
    info.Stream(in);
    m_sender = info.GetSenderId();
    ReadFields(in);
}

void CIncorrectVersionMsg::WriteFields(btl::IBTLOutStream& out, nvlipcrt::CRoutingFrame&) const {
    out.WriteUShort(m_version);
}

void CIncorrectVersionMsg::ReadFields(btl::IBTLInStream& in) {
    in.ReadUShort(m_version);
}

void CRecordAddressMsg::WriteFields(btl::IBTLOutStream& out, nvlipcrt::CRoutingFrame&) const {
    out << m_handler << m_recordSet << m_record;
}

void CRecordAddressMsg::ReadFields(btl::IBTLInStream& in) {
    in >> m_handler >> m_recordSet >> m_record;
}

void CSubscribeRecordMsg::WriteFields(btl::IBTLOutStream& out,
                                      nvlipcrt::CRoutingFrame& frame) const {
    CRecordAddressMsg::WriteFields(out, frame);
    out.WriteBool(m_open);
}

void CSubscribeRecordMsg::ReadFields(btl::IBTLInStream& in) {
    CRecordAddressMsg::ReadFields(in);
    in.ReadBool(m_open);
}

void CSubscriptionResponseMsg::WriteFields(btl::IBTLOutStream& out,
                                           nvlipcrt::CRoutingFrame& frame) const {
    CRecordAddressMsg::WriteFields(out, frame);
    out.WriteBool(m_open);
    out.WriteBool(m_success);
    out << m_message;
}

void CSubscriptionResponseMsg::ReadFields(btl::IBTLInStream& in) {
    CRecordAddressMsg::ReadFields(in);
    in.ReadBool(m_open);
    in.ReadBool(m_success);
    in >> m_message;
}

void CStatusLogonMsg::WriteFields(btl::IBTLOutStream& out, nvlipcrt::CRoutingFrame&) const {
    out << m_user;
}

void CStatusLogonMsg::ReadFields(btl::IBTLInStream& in) {
    in >> m_user;
}

void CStatusChallengeResponseMsg::WriteFields(btl::IBTLOutStream& out,
                                              nvlipcrt::CRoutingFrame&) const {
    out.WriteInt(m_challengeNumber);
    out << m_user << m_response;
}

void CStatusChallengeResponseMsg::ReadFields(btl::IBTLInStream& in) {
    in.ReadInt(m_challengeNumber);
    in >> m_user >> m_response;
}

void CSPLogonChallengeMsg::WriteFields(btl::IBTLOutStream& out, nvlipcrt::CRoutingFrame&) const {
    out.WriteInt(m_challengeNumber);
    out << m_user << m_salt << m_challenge;
}

void CSPLogonChallengeMsg::ReadFields(btl::IBTLInStream& in) {
    in.ReadInt(m_challengeNumber);
    in >> m_user >> m_salt >> m_challenge;
}

void CHSendMsg::WriteFields(btl::IBTLOutStream& out, nvlipcrt::CRoutingFrame& frame) const {
    out.PutRaw(static_cast<std::int32_t>(m_type));
    m_writeXact->Stream(out, frame);
    out.PutRaw(m_startTime);
}

void CHSendMsg::ReadFields(btl::IBTLInStream& in) {
    std::int32_t type = 0;
    in.GetRaw(type);
    m_type = static_cast<CDataXactInfo::EXactType>(type);
    m_readXact->Stream(in);
    in.GetRaw(m_startTime);
}

void CSPSendMsg::WriteFields(btl::IBTLOutStream& out, nvlipcrt::CRoutingFrame& frame) const {
    out.WriteBool(m_image);
    m_writeXact->Stream(out, frame);
}

void CSPSendMsg::ReadFields(btl::IBTLInStream& in) {
    in.ReadBool(m_image);
    m_readXact->Stream(in);
}

}  // namespace msgs
}  // namespace nvldata
