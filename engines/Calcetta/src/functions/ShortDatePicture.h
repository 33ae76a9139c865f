#pragma once

#include <string>

namespace nvl::calcetta::impl {

// The user's short-date picture in the letters "d", "M" and "y" (such as "dd/MM/yyyy"): the
// runtime parameter when it is set, else the date format of the environment's locale (LC_TIME,
// whatever the process's own locale is); empty when neither can be had, when the locale's
// format holds a field that the picture letters cannot express, or at 80 characters or more.
std::string ShortDatePicture();

// The locale's date format (as nl_langinfo's D_FMT gives it) in picture letters; empty for a
// format with any other conversion.
std::string TranslateLocaleDateFormat(const std::string& dateFormat);

}  // namespace nvl::calcetta::impl
