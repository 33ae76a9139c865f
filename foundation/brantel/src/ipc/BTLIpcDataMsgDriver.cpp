#include "Brantel/BTLIpcDataMsgDriver.h"

#include "ipc/DriverSupport.h"

namespace btl {

namespace {
constexpr size_t c_nFixedHeader = 8;
}

BTLIpcDataMsgDriver::BTLIpcDataMsgDriver(IBTLIpcIO* io, BTLIpcMsgWriteMode mode,
                                         IBTLIpcMsgDriverExSink* sink, size_t freeBlockLimit)
    : BTLIpcMsgDriverEx(io, mode, sink, freeBlockLimit, EHeaderStyle::eFixed) {}

BTLIpcDataMsgDriver::~BTLIpcDataMsgDriver() = default;

void BTLIpcDataMsgDriver::OnBoundary(BTLIpcMsgExReadState state) {
    switch (state) {
        case eExReadSignature:
            CheckSignature();
            if (!m_bReadStopped) m_readQueue.SetBoundary(c_nFixedHeader, eExReadHeader);
            break;
        case eExReadHeader: {
            unsigned char header[c_nFixedHeader];
            m_readQueue.Read(header, sizeof header);
            ExpectBody(ipc::GetLE32(header), ipc::GetLE32(header + 4));
            break;
        }
        case eExReadBody:
            DeliverBody();
            if (!m_bReadStopped) m_readQueue.SetBoundary(c_nFixedHeader, eExReadHeader);
            break;
        default:
            break;  // this framing has no header-length byte and no control frames
    }
}

}  // namespace btl
