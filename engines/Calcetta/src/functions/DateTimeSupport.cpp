#include "DateTimeSupport.h"

#include <Brantel/BTLTimeZone.h>

namespace nvl::calcetta::impl {

ZonePtr CreateUtcTimeZone() {
    return ZonePtr(new boost::local_time::posix_time_zone("UTC+0"));
}

ZonePtr CreateLocalTimeZone() {
    try {
        std::string text;
        btl::GetLocalTimeZonePosixString(text);
        return CreateTimeZone(text);
    } catch (const std::exception&) {
        return CreateUtcTimeZone();
    }
}

ZonePtr CreateTimeZone(const std::string& text) {
    return ZonePtr(new boost::local_time::posix_time_zone(text));
}

std::string DescribeFailure(const std::exception& e) {
    // The calendar accepts the years 1400 to 10000 in its messages.
    if (dynamic_cast<const boost::gregorian::bad_year*>(&e) != nullptr) {
        return "Year is out of valid range: 1400..10000";
    }
    return e.what();
}

}  // namespace nvl::calcetta::impl
