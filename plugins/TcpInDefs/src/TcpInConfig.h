#pragma once
// The three configuration strings of a TCP/IP input handler, as the tools store them and the
// TcpIn handler program reads them: versioned item streams written as upper-case hexadecimal
// text (portable stream). Each object starts with its defaults; Read takes the items that the
// string's version holds and keeps the defaults of the others; Write always writes the newest
// version. An empty string means nothing is configured: callers do not read it.
//
// Read throws btl::BTLBufferUnderrunException when the string ends before an item of its
// version; characters after the last item (the stored checksum, for one) are ignored. Nothing
// read is range-checked. Plain values; no thread affinity.
#include <Strandel/QZString.h>

#include <cstdint>
#include <map>
#include <string>

struct CTcpInHandlerConfig {
    static constexpr unsigned char kVersion = 3;

    qz::QZString port = "7777";  // the text entered
    std::int32_t activityLogging = 0;
    std::int32_t maxActivityLogMB = 10;
    std::int32_t disconnectIfNoMessages = 0;
    std::int32_t inactivityTimeoutSec = 60;
    std::int32_t clearIfNoConnections = 0;

    void Read(const qz::QZString& text);
    qz::QZString Write() const;
};

// A page-based record set: how its row records are named.
struct CTcpInPageConfig {
    static constexpr unsigned char kVersion = 1;

    qz::QZString rowPrefix = "ROW_";
    std::int32_t padRowNumbers = 0;

    void Read(const qz::QZString& text);
    qz::QZString Write() const;
};

// A record set whose records are added dynamically.
struct CTcpInDynamicConfig {
    static constexpr unsigned char kVersion = 3;

    // Trigger field name to the timestamp field it stamps; one rule per trigger.
    std::map<std::string, std::string> timestampRules;
    qz::QZString chainName;

    void Read(const qz::QZString& text);
    qz::QZString Write() const;
};
