#pragma once

// The System Manager's local control interface: a handler on the same machine asks it to make
// this server the live one of the fault-tolerant pair.
//
// Transport: the Unix stream socket "NuvolarSysMgrLocalCtrlEp" in the run folder ($PLEXARO_RUN,
// else <installation root>/run), mode 0600; only a peer running as the System Manager's own
// user is served. One request per connection:
//
//   offset  width  field
//   0       4      magic "SMLC"
//   4       4      operation, little-endian (0: activate the fault-tolerant partner)
//   8       4      handler name length n, little-endian (at most 1024)
//   12      n      handler name (bytes, no terminator)
//   12+n    4      reason length m, little-endian (at most 1024)
//   16+n    m      reason (bytes, no terminator)
//
// The System Manager answers one byte, 0, once the request has been handed on, and closes the
// connection; a request it refuses is closed without an answer.

#include <Brantel/BTLLocalSocket.h>

#include <cstdint>
#include <string>

namespace sysmgr {

inline constexpr const char* c_localControlEndpoint = "NuvolarSysMgrLocalCtrlEp";
inline constexpr char c_localControlMagic[4] = {'S', 'M', 'L', 'C'};
inline constexpr uint32_t c_opActivateFtolPartner = 0;
inline constexpr uint32_t c_localControlMaxText = 1024;

inline void AppendLocalControlUInt32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The request bytes; texts longer than the limit are cut to it.
inline std::string EncodeActivateFtolPartner(const std::string& handlerName,
                                             const std::string& reason) {
    const std::string name = handlerName.substr(0, c_localControlMaxText);
    const std::string why = reason.substr(0, c_localControlMaxText);
    std::string out(c_localControlMagic, sizeof c_localControlMagic);
    AppendLocalControlUInt32(out, c_opActivateFtolPartner);
    AppendLocalControlUInt32(out, static_cast<uint32_t>(name.size()));
    out += name;
    AppendLocalControlUInt32(out, static_cast<uint32_t>(why.size()));
    out += why;
    return out;
}

// Sends the request to the System Manager whose run folder is `runFolder` and waits (up to
// `timeout_s`) for its answer. True once the System Manager has taken the request.
inline bool ActivateFtolPartner(const std::string& runFolder, const std::string& handlerName,
                                const std::string& reason, int timeout_s = 10) {
    std::string answer;
    return btl::BTLLocalRequest(runFolder, c_localControlEndpoint,
                                EncodeActivateFtolPartner(handlerName, reason), 1, answer,
                                timeout_s) &&
           answer[0] == 0;
}

}  // namespace sysmgr
