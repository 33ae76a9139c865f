#pragma once

// The configuration of the TCP/IP input v2 ("TC2I") and spreadsheet input ("PVQLI") handlers,
// as their class definitions store it: the handler's "BinaryConfig" string and each record
// set's "RecsetBinaryConfig" string. Both are versioned item streams written as hexadecimal
// text by the portable output stream (qz::CPortableOutputStream): byte, int (32-bit), count
// (64-bit unsigned) and string (a count, then its bytes), numbers least significant byte first.
//
// Each configuration starts with its defaults; Read fills what the version read carries and
// leaves the rest. A reader reads only the items of its format and ignores what follows them.
// Text that ends inside an item throws btl::BTLBufferUnderrunException; counts are never
// trusted for an allocation (each item is read, and checked against what remains, in turn).
//
// Plain values, used on one thread.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace btl {
class IBTLInStream;
}

// Which handler program a record-set string is read for: they differ in what a TCPO
// connection block and an empty timestamp trigger do.
enum class ETcpInProgram { eTcpIn2, ePvqlIn };

// A set of dotted IPv4 addresses, each at most once (exact comparison). Empty: no filtering.
class CIpFilter {
public:
    // Empties the set, then reads a version byte; only version 1 carries a count and that many
    // addresses.
    void Read(btl::IBTLInStream& in);

    bool Add(const std::string& address) { return m_addresses.insert(address).second; }
    bool Contains(const std::string& address) const { return m_addresses.count(address) != 0; }
    bool IsEmpty() const { return m_addresses.empty(); }
    const std::set<std::string>& GetAddresses() const { return m_addresses; }

private:
    std::set<std::string> m_addresses;
};

// An outgoing connection to a TCP output server. The TCP/IP input v2 handler reads these
// blocks and does not use them.
struct CTcpoConnectionConfig {
    std::string host = "127.0.0.1";
    std::string port = "7788";
    int32_t changedFieldsOnly = 1;
    int32_t conflation = 0;
    int32_t conflateByAck = 0;
    int32_t conflationInterval = 0;
    int32_t maxMessageSize = 0;
    int32_t serverHeartbeatSec = 0;
    int32_t clientHeartbeatMin = 1;
    int32_t extra1 = 0;
    int32_t extra2 = 5;

    // A version byte; 5, 4 and 3 carry the numbers (5 all of them, 4 from changedFieldsOnly,
    // 3 from conflation); 2 to 5 then host and port; any other version nothing more.
    void Read(btl::IBTLInStream& in);
};

// The "BinaryConfig" of a TCP/IP input v2 handler.
struct CTcpIn2HandlerConfig {
    std::string port = "7788";
    int32_t activityLogging = 0;
    int32_t maxActivityLogMB = 100;
    int32_t clearIfNoConnections = 0;
    int32_t overLengthValidation = 1;
    std::optional<CTcpoConnectionConfig> primary;
    std::optional<CTcpoConnectionConfig> secondary;
    CIpFilter ipFilter;  // the clients that may connect

    void Read(btl::IBTLInStream& in);
    // Read from the stored hexadecimal text; an empty text keeps the defaults.
    void ReadText(const std::string& text);
};

// The "BinaryConfig" of a spreadsheet input handler.
struct CPvqlInHandlerConfig {
    std::string port = "7789";
    int32_t activityLogging = 0;
    int32_t maxActivityLogMB = 100;
    int32_t clearIfNoConnections = 0;
    int32_t ignoreEmptyValues = 0;
    // A value beginning with '#': 0 treated normally, 1 ignored, 2 the field is cleared.
    int32_t hashValueMode = 0;
    CIpFilter ipFilter;  // the clients that may connect

    void Read(btl::IBTLInStream& in);
    void ReadText(const std::string& text);
};

// The "RecsetBinaryConfig" of a static record set.
struct CStaticRecordSetConfig {
    CIpFilter ipFilter;  // the clients that may contribute
    std::optional<CTcpoConnectionConfig> primary;
    std::optional<CTcpoConnectionConfig> secondary;

    // For the spreadsheet input handler a connection block ends the process (fatal log "TC2I<-->
    // TCPO connection not supported."); where fatal logging is suppressed, reading stops there.
    void Read(btl::IBTLInStream& in, ETcpInProgram program);
    void ReadText(const std::string& text, ETcpInProgram program);
};

// The "RecsetBinaryConfig" of a dynamic record set.
struct CDynamicRecordSetConfig {
    // Trigger field name to timestamp field name: the timestamp field is stamped when the
    // trigger field is updated. No empty trigger.
    std::map<std::string, std::string> timestampRules;
    CIpFilter ipFilter;  // the clients that may contribute
    std::optional<CTcpoConnectionConfig> primary;
    std::optional<CTcpoConnectionConfig> secondary;

    // For the spreadsheet input handler a connection block ends the process (fatal log
    // "PVQLI<-->TCPO connection not supported."; where fatal logging is suppressed, reading
    // stops there), and a rule with an empty trigger is skipped with the warning "Null
    // timestamp field found in PvqlInDefs - skipping."; the TCP/IP input v2 handler skips it
    // silently. A later rule for the same trigger replaces the earlier.
    void Read(btl::IBTLInStream& in, ETcpInProgram program);
    void ReadText(const std::string& text, ETcpInProgram program);
};
