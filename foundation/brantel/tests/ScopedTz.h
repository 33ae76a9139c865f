#pragma once

// Sets the TZ variable for one test and restores it afterwards.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace btltest {

class ScopedTz {
public:
    // nullptr unsets TZ.
    explicit ScopedTz(const char* value) {
        if (const char* old = std::getenv("TZ")) m_saved = old;
        Apply(value);
    }
    ~ScopedTz() { Apply(m_saved ? m_saved->c_str() : nullptr); }
    ScopedTz(const ScopedTz&) = delete;
    ScopedTz& operator=(const ScopedTz&) = delete;

private:
    static void Apply(const char* value) {
        if (value != nullptr) {
            setenv("TZ", value, 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

    std::optional<std::string> m_saved;
};

}  // namespace btltest
