#include "Brantel/BTLIpcMsgDriver.h"

#include "Brantel/BTLBinaryStreamT.h"
#include "Brantel/BTLIpcQueueStreams.h"
#include "ipc/DriverSupport.h"
#include "ipc/MessageFraming.h"

namespace btl {

BTLIpcMsgDriver::BTLIpcMsgDriver(IBTLIpcIO* io, BTLIpcMsgWriteMode mode, IBTLIpcMsgDriverSink* sink)
    : BTLIpcFrameDriverBase(io, mode, ipc::c_nReadCallbackLimit), m_pSink(sink) {}

BTLIpcMsgDriver::~BTLIpcMsgDriver() = default;

bool BTLIpcMsgDriver::WriteMsg(const IBTLIpcMsg& message) {
    const size_t bodyLength = ipc::MeasureBody(message);
    const size_t frameStart = m_writeQueue.GetSize();
    QueueHeader(static_cast<uint32_t>(bodyLength), message.GetMsgId());
    ipc::StreamBody(message, m_writeQueue, frameStart, bodyLength);
    FrameQueued();
    return true;
}

void BTLIpcMsgDriver::WriteMsg() {
    RunPullLoop();
}

bool BTLIpcMsgDriver::ReadMsg(IBTLIpcMsg* message) {
    TBTLBinaryInStream<BinReader<ReadQueue>> in(&m_readQueue, &m_nBodyLeft);
    message->Stream(in);
    return true;
}

void BTLIpcMsgDriver::OnFrame(uint32_t msgId, uint32_t bodyLength) {
    m_pSink->OnIpcDriverReadMsg(this, msgId, bodyLength);
}

void BTLIpcMsgDriver::OnLinkClosed() {
    m_pSink->OnIpcDriverClose(this);
}

void BTLIpcMsgDriver::OnPull() {
    m_pSink->OnIpcDriverWriteMsg(this);
}

}  // namespace btl
