#pragma once

// Writing a message body into a driver's write queue: measured first, so that the header can
// carry its length, then streamed straight into the queue's blocks. A message whose second pass
// throws, or writes other bytes than it measured, must not leave half a frame on the link: the
// frame is taken back whole (nothing is flushed while it is being written).

#include <cstddef>
#include <cstdint>
#include <string>

#include "Brantel/BTLBinaryStreamT.h"
#include "Brantel/BTLIpcQueueStreams.h"
#include "Brantel/BTLPersist.h"

namespace btl::ipc {

// The message's body length. Throws btl::BTLIPCException (and logs why) above
// c_nIpcMaxBodyBytes; exceptions of the message's Stream pass through.
size_t MeasureBody(const IBTLIpcMsg& message);

// Logs the error of a second pass that wrote `written` bytes after measuring `measured`.
[[noreturn]] void ThrowBodyMismatch(const IBTLIpcMsg& message, size_t written, size_t measured);

// Streams the body into `queue`; on failure truncates the queue back to `frameStart` queued
// bytes (where the frame's header began) and throws.
template <class Queue>
void StreamBody(const IBTLIpcMsg& message, Queue& queue, size_t frameStart, size_t measured) {
    TBTLBinaryOutStream<BinWriter<Queue>> out(&queue);
    try {
        message.Stream(out);
    } catch (...) {
        out.CommitWindow();
        queue.TruncateTo(frameStart);
        throw;
    }
    out.CommitWindow();
    if (out.GetCount() != measured) {
        queue.TruncateTo(frameStart);
        ThrowBodyMismatch(message, out.GetCount(), measured);
    }
}

}  // namespace btl::ipc

namespace btl::ipc {

// The error line of a frame whose handling threw: "Failed to decode message %u of %u bytes from
// peer (<what>), disconnecting".
std::string DecodeFailureText(uint32_t msgId, uint32_t bodyLength, const char* what);

// The error line of a frame header that announces more than c_nIpcMaxBodyBytes.
std::string OversizeBodyText(uint32_t msgId, uint32_t bodyLength);

}  // namespace btl::ipc
