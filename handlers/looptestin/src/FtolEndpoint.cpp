#include "FtolEndpoint.h"

#include <Brantel/BTLLogging.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <exception>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

namespace looptest {

void CTestFtolMsg::Stream(btl::IBTLOutStream& out) const {
    out.WriteUInt(static_cast<std::uint32_t>(m_text.size()));
    out.WriteBytes(m_text.data(), m_text.size());
}

void CTestFtolMsg::Stream(btl::IBTLInStream& in) {
    std::uint32_t length = 0;
    in.ReadUInt(length);
    btl::CheckRemaining(in, length);
    btl::ReadStringBytes(in, length, m_text);
}

CTestCodec::CTestCodec(btl::IBTLIpcIO* io, ITestCodecSink* sink)
    : m_sink(sink), m_driver(io, btl::eWriteImmediate, this, 16) {}

void CTestCodec::OnIpcDriverReadMsg(btl::BTLIpcMsgDriverEx* driver, std::uint32_t msgId,
                                    std::uint32_t) {
    if (msgId != CTestFtolMsg::c_msgId) return;
    CTestFtolMsg message;
    driver->ReadMsg(&message);
    m_sink->OnTestMsg(message.GetText());
}

void CTestCodec::OnIpcDriverClose(btl::BTLIpcMsgDriverEx*) {
    m_sink->OnClosed();
}

void CFtolEndpoint::OnTestMsg(const std::string& text) {
    btl::LogMsg("CFtolEndpoint: Received %s", text.c_str());
}

void CFtolEndpoint::OnTimer() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    const std::string text =
        std::string("Message from ") + (m_params.primary ? "primary" : "secondary") + " at " + time;
    try {
        GetCodec().Write(CTestFtolMsg(text));
    } catch (const std::exception& error) {
        btl::LogWarn("Failed to write to fault-tolerant endpoint: %s", error.what());
    }
}

void CFtolEndpoint::OnInit() {
    // The primary connects to the partner's address itself; only the listening secondary can
    // be reached by anyone else.
    if (m_params.primary) return;
    btl::IBTLIpcIO* io = GetCodec().GetIpcIO();
    std::string remote;
    if (io != nullptr && io->ReadRemoteName(remote) &&
        IsPartner(remote, m_params.partnerAddresses)) {
        return;
    }
    btl::LogErr("Fault-tolerance pipe refused a connection from [%s]: not the partner server",
                remote.c_str());
    if (io != nullptr) io->Close();
    OnClosed();
}

bool CFtolEndpoint::IsPartner(const std::string& remote, const std::vector<std::string>& partners) {
    return !remote.empty() && std::find(partners.begin(), partners.end(), remote) != partners.end();
}

std::vector<std::string> ResolveIPv4(const std::string& host) {
    std::vector<std::string> addresses;
    if (host.empty()) return addresses;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return addresses;
    for (addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr &&
            std::find(addresses.begin(), addresses.end(), text) == addresses.end()) {
            addresses.emplace_back(text);
        }
    }
    freeaddrinfo(found);
    return addresses;
}

}  // namespace looptest
