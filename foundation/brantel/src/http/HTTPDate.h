#pragma once

// Date texts of the embedded HTTP server.

#include <cstdint>
#include <string>

namespace btl::http {

// `time` (seconds since 1970) in UTC as "%a, %d %b %Y %H:%M:%S GMT" with English names.
std::string FormatHTTPDate(int64_t time);

// Reads an If-Modified-Since value (already cut at its first ';') in the asctime, RFC 850 or
// RFC 1123 layout, after a leading weekday. A value marked "GMT" or "UTC" is read as UTC;
// any other as local time, daylight saving when it contains "BST" or "DST". Two-digit years:
// up to 70 are 20xx, 71 to 199 are 19xx. false when the layout or the month is not recognised.
bool ParseHTTPDate(const std::string& value, int64_t& time);

}  // namespace btl::http
