#include "HandlerFrame/FtolMsgs.h"

#include <PlexaroCore/RoutingFrame.h>

namespace ovrel {

void CFtolMsgControlState::Stream(btl::IBTLOutStream& out) const {
    out.WriteInt(m_nState);
}

void CFtolMsgControlState::Stream(btl::IBTLInStream& in) {
    in.ReadInt(m_nState);
}

void CFtolMsgRecSeq::Stream(btl::IBTLOutStream& out) const {
    out << m_recordSet << m_record;
    out.WriteInt(m_nSequence);
}

void CFtolMsgRecSeq::Stream(btl::IBTLInStream& in) {
    in >> m_recordSet >> m_record;
    in.ReadInt(m_nSequence);
}

void CFtolMsgTag::Stream(btl::IBTLOutStream& out) const {
    out << m_recordSet << m_record;
    if (m_pSendTag != nullptr) m_pSendTag->Stream(out);
    out.WriteInt(m_nSequence);
}

void CFtolMsgTag::Stream(btl::IBTLInStream& in) {
    in >> m_recordSet >> m_record;
    if (m_pReadTag != nullptr) m_pReadTag->Stream(in);
    in.ReadInt(m_nSequence);
}

void CFtolMsgData::Stream(btl::IBTLOutStream& out) const {
    out.WriteInt(m_nType);
    // Chunks never occur in these transactions; the frame only satisfies the stream form.
    nvlipcrt::CRoutingFrame frame;
    m_pXact->Stream(out, frame);
    out.WriteUInt(m_nReserved);
}

void CFtolMsgData::Stream(btl::IBTLInStream& in) {
    in.ReadInt(m_nType);
    m_pXact->Stream(in);
    in.ReadUInt(m_nReserved);
}

void CFtolMsgImageRequest::Stream(btl::IBTLOutStream& out) const {
    out << m_recordSet << m_record;
}

void CFtolMsgImageRequest::Stream(btl::IBTLInStream& in) {
    in >> m_recordSet >> m_record;
}

}  // namespace ovrel
