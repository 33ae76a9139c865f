#include "HandlerFrame/FtolCodec.h"

#include <Brantel/BTLLogging.h>

#include <exception>

namespace ovrel {

namespace {
constexpr size_t c_nFreeBlockLimit = 16;
}

CFtolCodecBase::CFtolCodecBase(btl::IBTLIpcIO* io, IFtolCodecSinkBase* sink)
    : m_pDriver(
          std::make_unique<btl::BTLIpcMsgDriverEx>(io, btl::eWritePull, this, c_nFreeBlockLimit)),
      m_pSinkBase(sink) {}

CFtolCodecBase::~CFtolCodecBase() = default;

void CFtolCodecBase::OnIpcDriverWriteMsg(btl::BTLIpcMsgDriverEx*) {
    m_pSinkBase->OnWriteReady();
}

void CFtolCodecBase::OnIpcDriverClose(btl::BTLIpcMsgDriverEx*) {
    m_pSinkBase->OnClosed();
}

CFtolCodec::CFtolCodec(btl::IBTLIpcIO* io, IFtolCodecSink* sink)
    : CFtolCodecBase(io, sink), m_pSink(sink) {}

bool CFtolCodec::Read(btl::BTLIpcMsgDriverEx* driver, btl::IBTLIpcMsg& message, std::uint32_t msgId,
                      std::uint32_t bodyLength) {
    try {
        driver->ReadMsg(&message);
        return true;
    } catch (const std::exception& e) {
        btl::LogErr(
            "OVREL: Dropped data fault-tolerance message %u of %u bytes that could not "
            "be read: %s",
            msgId, bodyLength, e.what());
        return false;
    }
}

void CFtolCodec::OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                                    std::uint32_t bodyLength) {
    Dispatch(driver, msgId, bodyLength);
}

void CFtolCodec::Dispatch(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                          std::uint32_t bodyLength) {
    switch (msgId) {
        case c_idFtolControlState: {
            CFtolMsgControlState msg;
            if (Read(driver, msg, msgId, bodyLength) &&
                msg.m_nState == CFtolMsgControlState::c_nImageClearRequest)
                m_pSink->OnImageClearRequest();
            return;
        }
        case c_idFtolTag: {
            TagDataPtr tag;
            m_pSink->CreateUpdateTag(tag);
            if (!tag) return;  // no tag class: the driver skips the body
            CFtolMsgTag msg;
            msg.m_pReadTag = tag.get();
            if (Read(driver, msg, msgId, bodyLength))
                m_pSink->OnUpdateTag(msg.m_recordSet, msg.m_record, tag, msg.m_nSequence);
            return;
        }
        case c_idFtolCancel: {
            CFtolMsgCancel msg;
            Read(driver, msg, msgId, bodyLength);
            return;
        }
        case c_idFtolACK: {
            CFtolMsgACK msg;
            if (Read(driver, msg, msgId, bodyLength))
                m_pSink->OnFeedbackACK(msg.m_recordSet, msg.m_record, msg.m_nSequence);
            return;
        }
        case c_idFtolThrottle: {
            CFtolMsgThrottle msg;
            if (Read(driver, msg, msgId, bodyLength))
                m_pSink->OnFeedbackThrottle(msg.m_recordSet, msg.m_record, msg.m_nSequence);
            return;
        }
        case c_idFtolNAK: {
            CFtolMsgNAK msg;
            if (Read(driver, msg, msgId, bodyLength))
                m_pSink->OnFeedbackNAK(msg.m_recordSet, msg.m_record, msg.m_nSequence);
            return;
        }
        case c_idFtolData: {
            nvldata::CDataXact xact;
            CFtolMsgData msg(-1, &xact, 0);
            if (Read(driver, msg, msgId, bodyLength))
                m_pSink->OnData(msg.m_nType, xact, msg.m_nReserved);
            return;
        }
        case c_idFtolImageRequest: {
            CFtolMsgImageRequest msg;
            if (Read(driver, msg, msgId, bodyLength))
                m_pSink->OnImageRequest(msg.m_recordSet, msg.m_record);
            return;
        }
        default:
            btl::LogErr("OVREL: Dropped unknown data fault-tolerance message %u of %u bytes", msgId,
                        bodyLength);
            return;
    }
}

void CFtolCodec::SendData(std::int32_t type, nvldata::CDataXact& xact, std::uint32_t reserved) {
    m_pDriver->WriteMsg(CFtolMsgData(type, &xact, reserved));
}

void CFtolCodec::SendImageClearRequest() {
    m_pDriver->WriteMsg(CFtolMsgControlState(CFtolMsgControlState::c_nImageClearRequest));
}

void CFtolCodec::SendUpdateTag(const std::string& recordSet, const std::string& record,
                               const ITagData* tag, std::int32_t sequence) {
    m_pDriver->WriteMsg(CFtolMsgTag(recordSet, record, tag, sequence));
}

void CFtolCodec::SendFeedbackACK(const std::string& recordSet, const std::string& record,
                                 std::int32_t sequence) {
    m_pDriver->WriteMsg(CFtolMsgACK(recordSet, record, sequence));
}

void CFtolCodec::SendFeedbackThrottle(const std::string& recordSet, const std::string& record,
                                      std::int32_t sequence) {
    m_pDriver->WriteMsg(CFtolMsgThrottle(recordSet, record, sequence));
}

void CFtolCodec::SendImageRequest(const std::string& recordSet, const std::string& record) {
    m_pDriver->WriteMsg(CFtolMsgImageRequest(recordSet, record));
}

}  // namespace ovrel
