#pragma once

// The user's regional date settings as the rest of the system reads them.

#include <string>

namespace btl {

// The short date format of the user's locale (LC_TIME of the environment; the "C" locale when
// the environment names one that is not installed) as a strftime pattern, such as "%d/%m/%Y".
// Empty when no locale can be opened or it has no date format.
std::string GetUserLocaleShortDateFormat();

}  // namespace btl
