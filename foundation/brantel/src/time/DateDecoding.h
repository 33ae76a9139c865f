#pragma once

// Decoding a date from free text with a given order of the numeric fields. The public
// DecodeDateString takes the order from the user's locale once per process; tests and callers
// inside the library that know the order use this directly.

namespace btl::detail {

// "MDY", "DMY" or "YMD" for the locale date orders 0, 1 and 2; "" for any other value.
const char* DateFieldOrder(int localeDateOrder);

// `order` holds up to three of the letters D, M and Y; an empty order ignores every number.
bool DecodeDateStringInOrder(const char* text, int& day, int& month, int& year, bool hasDay,
                             const char* order);

}  // namespace btl::detail
