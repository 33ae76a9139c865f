#include "TcpInConfig.h"

#include <Strandel/QZMemDevices.h>
#include <Strandel/QZStreams.h>

namespace {

constexpr std::size_t kInitialRoom = 1024;

// Runs `write` over a fresh portable stream and gives its text.
template <class Fn>
qz::QZString WriteText(Fn write) {
    qz::CMemStreamBuf buffer(kInitialRoom);
    qz::CPortableOutputStream out(buffer);
    write(out);
    return qz::QZString(buffer.str(), buffer.out_waiting());
}

unsigned char ReadVersion(btl::IBTLInStream& in) {
    unsigned char version = 0;
    in.ReadUChar(version);
    return version;
}

}  // namespace

void CTcpInHandlerConfig::Read(const qz::QZString& text) {
    qz::CMemStreamBuf source(text.data(), text.length());
    qz::CPortableInputStream in(source);
    const unsigned char version = ReadVersion(in);
    in >> port;
    if (version >= 2) {
        in.ReadInt(activityLogging);
        in.ReadInt(maxActivityLogMB);
    }
    if (version >= 3) {
        in.ReadInt(disconnectIfNoMessages);
        in.ReadInt(inactivityTimeoutSec);
        in.ReadInt(clearIfNoConnections);
    }
}

qz::QZString CTcpInHandlerConfig::Write() const {
    return WriteText([this](btl::IBTLOutStream& out) {
        out.WriteUChar(kVersion);
        out << port;
        out.WriteInt(activityLogging);
        out.WriteInt(maxActivityLogMB);
        out.WriteInt(disconnectIfNoMessages);
        out.WriteInt(inactivityTimeoutSec);
        out.WriteInt(clearIfNoConnections);
    });
}

void CTcpInPageConfig::Read(const qz::QZString& text) {
    qz::CMemStreamBuf source(text.data(), text.length());
    qz::CPortableInputStream in(source);
    ReadVersion(in);  // one version so far
    in >> rowPrefix;
    in.ReadInt(padRowNumbers);
}

qz::QZString CTcpInPageConfig::Write() const {
    return WriteText([this](btl::IBTLOutStream& out) {
        out.WriteUChar(kVersion);
        out << rowPrefix;
        out.WriteInt(padRowNumbers);
    });
}

void CTcpInDynamicConfig::Read(const qz::QZString& text) {
    qz::CMemStreamBuf source(text.data(), text.length());
    qz::CPortableInputStream in(source);
    const unsigned char version = ReadVersion(in);
    timestampRules.clear();
    if (version >= 2) {
        std::size_t count = 0;
        in.ReadSize(count);
        // The count came from outside: each rule is read before it is kept, so a count beyond
        // the text ends in the stream's underrun, not in a huge allocation.
        for (std::size_t i = 0; i < count; ++i) {
            qz::QZString trigger;
            qz::QZString stamp;
            in >> trigger >> stamp;
            timestampRules[std::string(trigger.data(), trigger.length())] =
                std::string(stamp.data(), stamp.length());
        }
    }
    if (version >= 3) in >> chainName;
}

qz::QZString CTcpInDynamicConfig::Write() const {
    return WriteText([this](btl::IBTLOutStream& out) {
        out.WriteUChar(kVersion);
        out.WriteSize(timestampRules.size());
        for (const auto& [trigger, stamp] : timestampRules)
            out << qz::QZString(trigger.data(), trigger.size())
                << qz::QZString(stamp.data(), stamp.size());
        out << chainName;
    });
}
