#pragma once

// A clock that stands still until the test moves it, set and moved in seconds and milliseconds.

#include <PlexaroTesting/ManualClock.h>

#include <cstdint>

namespace pfs_test {

class ManualClock : public plexaro::testing::ManualClock {
public:
    explicit ManualClock(int64_t secs = 1'800'000'000, uint16_t millis = 0)
        : plexaro::testing::ManualClock(secs * 1000 + millis) {}
    void Set(int64_t secs, uint16_t millis) { SetUtc_ms(secs * 1000 + millis); }
    void Advance(int secs, int millis) { Advance_ms(int64_t{secs} * 1000 + millis); }
};

}  // namespace pfs_test
