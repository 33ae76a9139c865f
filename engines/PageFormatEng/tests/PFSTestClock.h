#pragma once

// A clock that stands still until the test moves it.

#include <PLXPageFormatEngine/PFSPageImage.h>

namespace pfs_test {

class ManualClock : public IPFSClock {
public:
    explicit ManualClock(int64_t secs = 1'800'000'000, uint16_t millis = 0) : m_now(secs, millis) {}
    PFTimeStamp Now() const override { return m_now; }
    void Set(int64_t secs, uint16_t millis) { m_now = PFTimeStamp(secs, millis); }
    void Advance(int secs, int millis) {
        int64_t total = m_now.AsTime_t() * 1000 + m_now.GetMillis() + int64_t{secs} * 1000 + millis;
        m_now = PFTimeStamp(total / 1000, static_cast<uint16_t>(total % 1000));
    }

private:
    PFTimeStamp m_now;
};

}  // namespace pfs_test
