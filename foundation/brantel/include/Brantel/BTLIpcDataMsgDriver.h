#pragma once

// The data message driver: the framed driver with a fixed 8-byte header in place of the packed
// one, and no control frames. Each direction: the 29-byte signature
// "BTLIpcMsgDriverEx Version 1.0" before the first frame, then frames of body length (32-bit
// little-endian), message id (32-bit little-endian) and the body. A message with id 131089 and
// a 3-byte body goes out as 03 00 00 00 11 00 02 00 and the body.
//
// Locks, threads, sink, metrics and the handling of bad input are those of BTLIpcMsgDriverEx.
// Ping and GetPartnerQueueSize have no place in this framing: they are withheld here and
// refused with an error line when called through the base class.

#include "Brantel/BTLIpcMsgDriverEx.h"

namespace btl {

class BTLIpcDataMsgDriver : public BTLIpcMsgDriverEx {
public:
    BTLIpcDataMsgDriver(IBTLIpcIO* io, BTLIpcMsgWriteMode mode, IBTLIpcMsgDriverExSink* sink,
                        size_t freeBlockLimit);
    ~BTLIpcDataMsgDriver() override;

    // Frames with the fixed header; otherwise as BTLIpcMsgDriverEx::WriteMsg.
    bool WriteMsg(const IBTLIpcMsg& message) { return BTLIpcMsgDriverEx::WriteMsg(message); }
    void WriteMsg() { BTLIpcMsgDriverEx::WriteMsg(); }

    void Ping(uint32_t value) = delete;
    void GetPartnerQueueSize() = delete;

protected:
    void OnBoundary(BTLIpcMsgExReadState state) override;
};

}  // namespace btl
