#pragma once

// Frames and reads of the length-prefixed message protocol for the handler's tests.

#include <arpa/inet.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tcpintest {

// A body with its four-byte big-endian length.
inline std::string Frame(const std::string& body, uint32_t length) {
    const uint32_t network = htonl(length);
    std::string frame(reinterpret_cast<const char*>(&network), 4);
    return frame + body;
}
inline std::string Frame(const std::string& body) {
    return Frame(body, static_cast<uint32_t>(body.size()));
}

// Splits the complete frames at the front of `stream` off into bodies.
inline std::vector<std::string> TakeFrames(std::string& stream) {
    std::vector<std::string> bodies;
    while (stream.size() >= 4) {
        uint32_t network;
        std::memcpy(&network, stream.data(), 4);
        const uint32_t length = ntohl(network);
        if (stream.size() < 4 + static_cast<size_t>(length)) break;
        bodies.push_back(stream.substr(4, length));
        stream.erase(0, 4 + static_cast<size_t>(length));
    }
    return bodies;
}

// Writes a body with the separators spelled as FS, GS, RS, US tokens, e.g.
// Body("FS 11 RS GS R1 RS BID US 1.5 FS"): tokens are joined without the blanks.
inline std::string Body(const std::string& spelled) {
    std::string out;
    size_t start = 0;
    while (start <= spelled.size()) {
        size_t end = spelled.find(' ', start);
        if (end == std::string::npos) end = spelled.size();
        const std::string token = spelled.substr(start, end - start);
        if (token == "FS")
            out += '\x1C';
        else if (token == "GS")
            out += '\x1D';
        else if (token == "RS")
            out += '\x1E';
        else if (token == "US")
            out += '\x1F';
        else
            out += token;
        start = end + 1;
    }
    return out;
}

}  // namespace tcpintest
