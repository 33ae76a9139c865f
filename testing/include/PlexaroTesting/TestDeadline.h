#pragma once

// Deadlines of tests that wait for real processes. A sanitizer build runs several times slower
// than the normal one, and a loaded machine slower still; the sanitizer test presets set
// PLEXARO_TEST_TIME_SCALE (a whole factor, 1 to 100) so that such a test waits longer there
// without waiting longer in the normal build, where a hang should still fail fast.

#include <chrono>
#include <cstdlib>

namespace plexaro::testing {

// The factor from PLEXARO_TEST_TIME_SCALE; 1 when unset or not a whole number from 1 to 100.
inline int TestTimeScale() {
    const char* text = std::getenv("PLEXARO_TEST_TIME_SCALE");
    if (text == nullptr) return 1;
    char* end = nullptr;
    const long factor = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || factor < 1 || factor > 100) return 1;
    return static_cast<int>(factor);
}

// `limit` stretched by the factor above.
template <class Rep, class Period>
std::chrono::duration<Rep, Period> Scaled(std::chrono::duration<Rep, Period> limit) {
    return limit * TestTimeScale();
}

}  // namespace plexaro::testing
