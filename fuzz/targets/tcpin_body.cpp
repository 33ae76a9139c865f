// One contributor message body as TcpIn's connections hand it on (the socket layer has already
// framed it): the body is parsed, and a whole one is classified and named as the handler does
// before it acts on it. Every token handed out is copied, so that a read past the body shows.

#include <cstdlib>
#include <string>

#include "FuzzTarget.h"
#include "TcpInProtocol.h"

PLEXARO_FUZZ_TARGET(tcpin_body) {
    tcpin::CTcpInMessage message;
    const char* error = nullptr;
    const tcpin::EParseResult result = tcpin::ParseTcpInBody(
        reinterpret_cast<const char*>(data), static_cast<uint32_t>(size), message, error);
    if (result == tcpin::EParseResult::eFailed && error == nullptr) std::abort();
    if (result != tcpin::EParseResult::eComplete) return 0;
    // No token outgrows the protocol's token buffer.
    if (message.function.size() > tcpin::kMaxToken_bytes ||
        message.param.size() > tcpin::kMaxToken_bytes ||
        message.record.size() > tcpin::kMaxToken_bytes)
        std::abort();
    std::string copy = message.function + message.param + message.record;
    for (const auto& [field, value] : message.fields) {
        if (field.size() > tcpin::kMaxToken_bytes || value.size() > tcpin::kMaxToken_bytes)
            std::abort();
        copy += field;
        copy += value;
    }
    bool replyWanted = false;
    tcpin::ClassifyFunction(message.function, replyWanted);
    copy += tcpin::GetFunctionName(message.function.c_str());
    (void)copy;
    return 0;
}
