#pragma once

// The library's string: a std::string with no data of its own, accepted wherever a
// std::string is read. Accessors of the library hand texts out as BTLString.

#include <string>
#include <utility>

namespace btl {

class BTLString : public std::string {
public:
    using std::string::string;
    BTLString() = default;
    BTLString(const std::string& text) : std::string(text) {}  // NOLINT: implicit by design
    BTLString(std::string&& text) noexcept : std::string(std::move(text)) {}  // NOLINT
    using std::string::operator=;
};

}  // namespace btl
