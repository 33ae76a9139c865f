#pragma once

namespace btl {

// Base of classes whose objects are neither copied nor assigned.
class BTLNonCopyable {
protected:
    constexpr BTLNonCopyable() = default;
    ~BTLNonCopyable() = default;

public:
    BTLNonCopyable(const BTLNonCopyable&) = delete;
    BTLNonCopyable& operator=(const BTLNonCopyable&) = delete;
};

}  // namespace btl
