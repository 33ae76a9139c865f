#include <PlexaroCore/DataCodecBase.h>

#include <PlexaroConst/NvlConst.h>

#include <Brantel/BTLLogging.h>

namespace nvldata {

CDataCodecBase::CDataCodecBase(btl::IBTLIpcIO* io, IDataCodecBaseSink* sink,
                               btl::BTLIpcMsgWriteMode mode)
    : m_baseSink(sink),
      m_driver(std::make_unique<btl::BTLIpcMsgDriverEx>(io, mode, this, c_freeBlockLimit)) {}

CDataCodecBase::~CDataCodecBase() = default;

bool CDataCodecBase::IsProtoLogOn() {
    return btl::IsProtoLoggingEnabled() && nvlconst::IsCoreDataProtoLog();
}

void CDataCodecBase::TryToWrite() {
    m_driver->WriteMsg();
}

void CDataCodecBase::Write(const msgs::CBaseMsg& message) {
    m_driver->WriteMsg(message);
}

void CDataCodecBase::OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                                        std::uint32_t) {
    if (!ReadKnownMsg(*driver, msgId)) ReadOtherMsg(*driver, msgId);
}

void CDataCodecBase::ReadOtherMsg(btl::BTLIpcMsgDriverEx& driver, std::uint32_t msgId) {
    if (msgId == msgs::id_IncorrectVersion) {
        msgs::CIncorrectVersionMsg message;
        driver.ReadMsg(&message);
        if (IsProtoLogOn())
            btl::LogProto("RECV  CDataCodecBase Incorrect Version( sender: %d, correctver: %d )",
                          message.GetSender(), message.GetVersion());
        btl::LogErr(
            "Received notification of incorrect Data message id/version from peer [id: %x], "
            "remote version [%d], local version [%d]",
            static_cast<unsigned>(message.GetSender()), message.GetVersion(),
            msgs::c_dataProtocolVersion);
        return;
    }
    if (msgId == msgs::id_PeerDisconnected) {
        msgs::CRoutingInfoReaderMsg message;
        driver.ReadMsg(&message);
        if (IsProtoLogOn())
            btl::LogProto("RECV  CDataCodecBase::OnPeerDisconnected( sender: %d )",
                          message.GetSender());
        m_baseSink->OnPeerDisconnected(message.GetSender());
        return;
    }
    // A peer of another version (or a link to the wrong kind of codec) sent an ID this side
    // does not receive: tell it our version. The driver skips the rest of the body.
    btl::LogWarn("Received incorrect Data message ID/version from peer [id: %x]", msgId);
    msgs::CRoutingInfoReaderMsg sender;
    driver.ReadMsg(&sender);
    if (IsProtoLogOn())
        btl::LogProto("SEND  IncorrectVersionMsg( dest: %d, version: %d )", sender.GetSender(),
                      msgs::c_dataProtocolVersion);
    msgs::CIncorrectVersionMsg answer(msgs::c_dataProtocolVersion);
    answer.SetDestination(sender.GetSender());
    Write(answer);
}

void CDataCodecBase::OnIpcDriverWriteMsg(btl::BTLIpcMsgDriverEx*) {
    m_baseSink->OnWriteMsg();
}

void CDataCodecBase::OnIpcDriverClose(btl::BTLIpcMsgDriverEx*) {
    m_baseSink->OnClosed();
}

}  // namespace nvldata
