#include "ipc/MessageFraming.h"

#include "Brantel/BTLException.h"
#include "Brantel/BTLIpcDriverTypes.h"
#include "Brantel/BTLLogging.h"
#include "Brantel/BTLStringUtils.h"

namespace btl::ipc {

size_t MeasureBody(const IBTLIpcMsg& message) {
    TBTLBinaryMeasureStream measure;
    message.Stream(measure);
    const size_t bodyLength = measure.GetCount();
    if (bodyLength > c_nIpcMaxBodyBytes) {
        LogErr("Message %u of %zu bytes exceeds the limit of %u bytes and was not sent",
               message.GetMsgId(), bodyLength, c_nIpcMaxBodyBytes);
        throw BTLIPCException();
    }
    return bodyLength;
}

void ThrowBodyMismatch(const IBTLIpcMsg& message, size_t written, size_t measured) {
    LogErr("Message %u wrote %zu bytes after measuring %zu and was not sent", message.GetMsgId(),
           written, measured);
    throw BTLIPCException();
}

}  // namespace btl::ipc

namespace btl::ipc {

std::string DecodeFailureText(uint32_t msgId, uint32_t bodyLength, const char* what) {
    std::string text;
    FormatString(text, "Failed to decode message %u of %u bytes from peer (%s), disconnecting",
                 msgId, bodyLength, what);
    return text;
}

std::string OversizeBodyText(uint32_t msgId, uint32_t bodyLength) {
    std::string text;
    FormatString(text,
                 "Received message %u of %u bytes from peer, more than the limit of %u bytes, "
                 "disconnecting",
                 msgId, bodyLength, c_nIpcMaxBodyBytes);
    return text;
}

}  // namespace btl::ipc
