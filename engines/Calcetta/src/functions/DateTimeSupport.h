#pragma once

// Time zones and exception texts shared by the date and time functions.

#include <boost/date_time/local_time/local_time.hpp>

#include <exception>
#include <string>

namespace nvl::calcetta::impl {

using ZonePtr = boost::local_time::time_zone_ptr;

// The zone "UTC+0".
ZonePtr CreateUtcTimeZone();
// The machine's zone; "UTC+0" when its text cannot be read. Never fails.
ZonePtr CreateLocalTimeZone();
// A zone from a POSIX zone text; throws what the reader throws.
ZonePtr CreateTimeZone(const std::string& text);

// The description of a failure, in the words of the date type's own range errors.
std::string DescribeFailure(const std::exception& e);

}  // namespace nvl::calcetta::impl
