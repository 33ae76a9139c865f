#include "Brantel/BTLIpcAddress.h"

#include <boost/tokenizer.hpp>
#include <vector>

namespace btl {
namespace {

bool EqualsNoCase(const std::string& text, const char* lowerWord) {
    size_t i = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (lowerWord[i] == '\0' || lower != lowerWord[i]) return false;
    }
    return lowerWord[i] == '\0';
}

}  // namespace

BTLIpcAddress::BTLIpcAddress() : m_protocol(eProtocolInvalid) {}

BTLIpcAddress::BTLIpcAddress(EProtocol protocol, const BTLString& host, const BTLString& port)
    : m_protocol(protocol), m_host(host), m_port(port) {}

BTLIpcAddress::BTLIpcAddress(const std::string& text) : m_protocol(eProtocolInvalid) {
    ParseProtocolAddress(text, *this, false);
}

BTLString BTLIpcAddress::GetProtocolShortString() const {
    switch (m_protocol) {
        case eProtocolTcp:
            return "tcp";
        case eProtocolShmem:
            return "shmem";
        case eProtocolLx:
            return "lx";
        default:
            return BTLString();
    }
}

BTLString BTLIpcAddress::GetProtocolAsString() const {
    switch (m_protocol) {
        case eProtocolTcp:
            return "Sockets";
        case eProtocolShmem:
            return "Shared memory";
        case eProtocolLx:
            return "Lx";
        default:
            return "Unknown!";
    }
}

BTLString BTLIpcAddress::ToString() const {
    BTLString text = GetProtocolAsString();
    text += '-';
    text += m_host;
    text += ':';
    text += m_port;
    return text;
}

bool BTLIpcAddress::ParseProtocolAddress(const std::string& text, BTLIpcAddress& target,
                                         bool allowEmptyTcpHost) {
    // Empty fields are kept so that "tcp::9400" has an empty host and "tcp:host:" an empty
    // port; only ':' separates.
    using Separator = boost::char_separator<char>;
    const Separator separator(":", "", boost::keep_empty_tokens);
    const boost::tokenizer<Separator> tokens(text, separator);

    std::vector<std::string> fields;
    for (const std::string& field : tokens) {
        if (fields.size() == 3) return false;
        fields.push_back(field);
    }
    fields.resize(3);

    EProtocol protocol;
    if (EqualsNoCase(fields[0], "shmem")) {
        protocol = eProtocolShmem;
    } else if (EqualsNoCase(fields[0], "tcp")) {
        protocol = eProtocolTcp;
    } else if (EqualsNoCase(fields[0], "lx")) {
        protocol = eProtocolLx;
    } else {
        return false;
    }
    if (fields[1].empty() && !(protocol == eProtocolTcp && allowEmptyTcpHost)) return false;
    if (fields[2].empty()) return false;

    target.m_protocol = protocol;
    target.m_host = fields[1];
    target.m_port = fields[2];
    return true;
}

}  // namespace btl
