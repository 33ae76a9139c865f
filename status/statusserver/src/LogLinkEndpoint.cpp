#include "LogLinkEndpoint.h"

#include <Brantel/BTLLogging.h>

namespace stssvr {

CLogLinkEndpoint::~CLogLinkEndpoint() = default;

void CLogLinkEndpoint::Init_(IServerEndpointOwner* owner, btl::IBTLIpcIO* io) {
    m_owner = owner;
    m_codec = std::make_unique<nvllog::CLogMonitorCodec>(io, this);
}

void CLogLinkEndpoint::OnLogMsg(const char* source, std::int32_t level, std::int64_t,
                                const char* text) {
    WriteEntry(source, level, text);
}

void CLogLinkEndpoint::WriteEntry(const char* source, std::int32_t level, const char* text) {
    switch (level) {
        case btl::LOG_LEVEL_ABORT:
        case btl::LOG_LEVEL_FATAL:
        case btl::LOG_LEVEL_ERROR:
            btl::LogErr("[%s] %s", source, text);
            break;
        case btl::LOG_LEVEL_WARN:
            btl::LogWarn("[%s] %s", source, text);
            break;
        case btl::LOG_LEVEL_MESG:
            btl::LogMsg("[%s] %s", source, text);
            break;
        case btl::LOG_LEVEL_DEBUG:
            btl::LogDbg("[%s] %s", source, text);
            break;
        case btl::LOG_LEVEL_PROTO:
            btl::LogProto("[%s] %s", source, text);
            break;
        default:
            btl::LogInfo("[%s] %s", source, text);
            break;
    }
}

void CLogLinkEndpoint::OnLogLinkClosed(btl::BTLIpcMsgDriverEx*) {
    if (m_closed) return;
    m_closed = true;
    if (m_owner != nullptr) m_owner->OnEndpointClosed(this);
}

}  // namespace stssvr
