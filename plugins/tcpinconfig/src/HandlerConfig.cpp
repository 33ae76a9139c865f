#include "ConfigItems.h"
#include "PlexaroTcpInConfig/TcpInConfig.h"

using namespace tcpinconfig;

void CIpFilter::Read(btl::IBTLInStream& in) {
    m_addresses.clear();
    if (ReadByte(in) != 1) return;
    // Each address is read before the next, so a count larger than the text ends in the
    // stream's underrun rather than in an allocation.
    for (uint64_t n = ReadCount(in); n > 0; --n) Add(ReadString(in));
}

void CTcpoConnectionConfig::Read(btl::IBTLInStream& in) {
    const unsigned char version = ReadByte(in);
    if (version == 5) clientHeartbeatMin = ReadInt(in);
    if (version == 5 || version == 4) changedFieldsOnly = ReadInt(in);
    if (version >= 3 && version <= 5) {
        conflation = ReadInt(in);
        conflateByAck = ReadInt(in);
        conflationInterval = ReadInt(in);
        maxMessageSize = ReadInt(in);
        serverHeartbeatSec = ReadInt(in);
        extra1 = ReadInt(in);
        extra2 = ReadInt(in);
    }
    if (version >= 2 && version <= 5) {
        host = ReadString(in);
        port = ReadString(in);
    }
}

namespace {

// Port, activity logging, log size and clearing: the end of both handler formats.
template <class Config>
void ReadTail(btl::IBTLInStream& in, Config& config) {
    config.port = ReadString(in);
    config.activityLogging = ReadInt(in);
    config.maxActivityLogMB = ReadInt(in);
    config.clearIfNoConnections = ReadInt(in);
}

}  // namespace

void CTcpIn2HandlerConfig::Read(btl::IBTLInStream& in) {
    const unsigned char version = ReadByte(in);
    if (version == 4) overLengthValidation = ReadInt(in);
    if (version == 4 || version == 3) ipFilter.Read(in);
    if (version >= 2 && version <= 4) {
        primary.reset();
        secondary.reset();
        const int32_t connections = ReadInt(in);
        if (connections >= 1) primary.emplace().Read(in);
        if (connections == 2) secondary.emplace().Read(in);
    }
    ReadTail(in, *this);
}

void CTcpIn2HandlerConfig::ReadText(const std::string& text) {
    ReadStoredText(text, [this](btl::IBTLInStream& in) { Read(in); });
}

void CPvqlInHandlerConfig::Read(btl::IBTLInStream& in) {
    const unsigned char version = ReadByte(in);
    if (version == 4) {
        ignoreEmptyValues = ReadInt(in);
        hashValueMode = ReadInt(in);
    }
    if (version == 4 || version == 3) ipFilter.Read(in);
    // The number of connection blocks: always 0 for this class, and not used.
    if (version >= 2 && version <= 4) ReadInt(in);
    ReadTail(in, *this);
}

void CPvqlInHandlerConfig::ReadText(const std::string& text) {
    ReadStoredText(text, [this](btl::IBTLInStream& in) { Read(in); });
}
