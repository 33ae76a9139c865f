#pragma once

#include <string>

namespace nvl::calcetta::impl {

// The user's short-date picture in the letters "d", "M" and "y" (such as "dd/MM/yyyy"), from
// the locale of the environment (LC_TIME) whatever the process's own locale is; empty when it
// cannot be had or holds a field that the picture letters cannot express.
std::string ShortDatePicture();

// The locale's date format (as nl_langinfo's D_FMT gives it) in picture letters; empty for a
// format with any other conversion.
std::string TranslateLocaleDateFormat(const std::string& dateFormat);

}  // namespace nvl::calcetta::impl
