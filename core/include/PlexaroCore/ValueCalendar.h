#pragma once

// The Boost date_time types of the calendar kinds of nvldata::CValue, for code that sets or
// reads dates, times and date-times. Heavier than Value.h: include it only where needed.

#include <PlexaroCore/Value.h>

#include <boost/date_time/gregorian/greg_date.hpp>
#include <boost/date_time/local_time/local_date_time.hpp>
#include <boost/date_time/local_time/local_time_types.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
