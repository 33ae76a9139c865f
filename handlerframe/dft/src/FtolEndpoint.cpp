#include "HandlerFrame/FtolEndpoint.h"

#include <Brantel/BTLLogging.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <algorithm>
#include <exception>

namespace ovrel {

void CFtolEndpoint::OnInit() {
    if (m_params.listening) {
        btl::IBTLIpcIO* io = GetCodec().GetDriver().GetIpcIO();
        std::string remote;
        if (io == nullptr || !io->ReadRemoteName(remote) ||
            !IsPartner(remote, m_params.partnerAddresses)) {
            btl::LogErr(
                "OVREL: Data fault-tolerant connection refused from [%s]: not the partner "
                "server",
                remote.c_str());
            if (io != nullptr) io->Close();
            OnClosed();
            return;
        }
    }
    m_bInitialised = true;
    if (m_params.manager != nullptr) m_params.manager->OnConnected(true);
}

bool CFtolEndpoint::IsPartner(const std::string& remote, const std::vector<std::string>& partners) {
    return !remote.empty() && std::find(partners.begin(), partners.end(), remote) != partners.end();
}

void CFtolEndpoint::OnWriteReady() {
    if (m_bInitialised) m_params.manager->OnWriteReady();
}

void CFtolEndpoint::CreateUpdateTag(TagDataPtr& tag) {
    if (m_bInitialised) m_params.manager->CreateUpdateTag(tag);
}

void CFtolEndpoint::OnUpdateTag(const std::string& recordSet, const std::string& record,
                                const TagDataPtr& tag, std::int32_t sequence) {
    btl::LogDbg(
        "Data fault-tolerant endpoint RECV update tag for record set [%s], record [%s] "
        "with seq num [%d]",
        recordSet.c_str(), record.c_str(), sequence);
    m_params.manager->OnUpdateTag(recordSet, record, tag, sequence);
}

void CFtolEndpoint::OnFeedbackACK(const std::string& recordSet, const std::string& record,
                                  std::int32_t sequence) {
    btl::LogDbg(
        "Data fault-tolerant endpoint RECV feedback ACK for record set [%s], record [%s] "
        "with seq num [%d]",
        recordSet.c_str(), record.c_str(), sequence);
    m_params.manager->OnFeedbackACK(recordSet, record, sequence);
}

void CFtolEndpoint::OnFeedbackThrottle(const std::string& recordSet, const std::string& record,
                                       std::int32_t sequence) {
    btl::LogDbg(
        "Data fault-tolerant endpoint RECV feedback throttle for record set [%s], record "
        "[%s] with seq num [%d]",
        recordSet.c_str(), record.c_str(), sequence);
    m_params.manager->OnFeedbackThrottle(recordSet, record, sequence);
}

void CFtolEndpoint::OnFeedbackNAK(const std::string& recordSet, const std::string& record,
                                  std::int32_t sequence) {
    btl::LogDbg(
        "Data fault-tolerant endpoint RECV feedback NAK for record set [%s], record [%s] "
        "with seq num [%d]",
        recordSet.c_str(), record.c_str(), sequence);
    m_params.manager->OnFeedbackNAK(recordSet, record, sequence);
}

void CFtolEndpoint::OnData(std::int32_t type, nvldata::CDataXact& xact, std::uint32_t reserved) {
    btl::LogDbg("Data fault-tolerant endpoint RECV data update");
    m_params.manager->OnData(type, xact, reserved);
}

void CFtolEndpoint::OnImageRequest(const std::string& recordSet, const std::string& record) {
    btl::LogDbg("Data fault-tolerant endpoint RECV image request.");
    m_params.manager->OnImageRequest(recordSet, record);
}

void CFtolEndpoint::OnImageClearRequest() {
    btl::LogDbg("Data fault-tolerant endpoint RECV datamodel initialise request.");
    m_params.manager->OnImageClearRequest();
}

template <class SendFn>
void CFtolEndpoint::Send(const char* function, SendFn&& send) {
    try {
        send(GetCodec());
    } catch (const std::exception& e) {
        btl::LogWarn("%s: Failed to write to data fault-tolerant endpoint: %s", function, e.what());
    }
}

void CFtolEndpoint::SendUpdateTag(const std::string& recordSet, const std::string& record,
                                  const ITagData* tag, std::int32_t sequence) {
    btl::LogDbg(
        "Data fault-tolerant endpoint SEND update tag for record set [%s], record [%s] "
        "with seq num [%d]",
        recordSet.c_str(), record.c_str(), sequence);
    Send("ovrel::CFtolEndpoint::SendUpdateTag",
         [&](CFtolCodec& c) { c.SendUpdateTag(recordSet, record, tag, sequence); });
}

void CFtolEndpoint::SendFeedbackACK(const std::string& recordSet, const std::string& record,
                                    std::int32_t sequence) {
    btl::LogDbg(
        "Data fault-tolerant endpoint SEND feedback ACK for record set [%s], record [%s] "
        "with seq num [%d]",
        recordSet.c_str(), record.c_str(), sequence);
    Send("ovrel::CFtolEndpoint::SendFeedbackACK",
         [&](CFtolCodec& c) { c.SendFeedbackACK(recordSet, record, sequence); });
}

void CFtolEndpoint::SendFeedbackThrottle(const std::string& recordSet, const std::string& record,
                                         std::int32_t sequence) {
    btl::LogDbg(
        "Data fault-tolerant endpoint SEND feedback throttle for record set [%s], record "
        "[%s] with seq num [%d]",
        recordSet.c_str(), record.c_str(), sequence);
    Send("ovrel::CFtolEndpoint::SendFeedbackThrottle",
         [&](CFtolCodec& c) { c.SendFeedbackThrottle(recordSet, record, sequence); });
}

void CFtolEndpoint::SendData(std::int32_t type, nvldata::CDataXact& xact, std::uint32_t reserved) {
    btl::LogDbg("Data fault-tolerant endpoint SEND data update");
    Send("ovrel::CFtolEndpoint::SendData",
         [&](CFtolCodec& c) { c.SendData(type, xact, reserved); });
}

void CFtolEndpoint::SendImageRequest(const std::string& recordSet, const std::string& record) {
    btl::LogDbg("Data fault-tolerant endpoint SEND image request.");
    Send("ovrel::CFtolEndpoint::SendImageRequest",
         [&](CFtolCodec& c) { c.SendImageRequest(recordSet, record); });
}

void CFtolEndpoint::SendImageClearRequest() {
    btl::LogDbg("Data fault-tolerant endpoint SEND image clear request.");
    Send("ovrel::CFtolEndpoint::SendImageClearRequest",
         [&](CFtolCodec& c) { c.SendImageClearRequest(); });
}

void CFtolEndpoint::TryToWrite() {
    if (HasCodec() && m_bInitialised) GetCodec().GetDriver().WriteMsg();
}

std::vector<std::string> ResolvePartnerAddresses(const std::string& host) {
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
            std::find(addresses.begin(), addresses.end(), text) == addresses.end())
            addresses.emplace_back(text);
    }
    freeaddrinfo(found);
    return addresses;
}

}  // namespace ovrel
