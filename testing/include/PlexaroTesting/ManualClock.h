#pragma once

// A clock that stands still until the test moves it. Moving it moves the tick and the wall
// clock together. Safe to read from other threads while the test moves it.

#include <atomic>
#include <cstdint>

#include "Brantel/BTLClock.h"

namespace plexaro::testing {

class ManualClock : public btl::IClock {
public:
    // Starts at `utc_ms` milliseconds since 1970 UTC, with the tick at `tick`.
    explicit ManualClock(int64_t utc_ms = 1'800'000'000'000, uint32_t tick = 1'000'000)
        : m_utc_ns(utc_ms * 1'000'000), m_tick(tick) {}

    uint32_t GetTickCount() const override { return m_tick.load(std::memory_order_relaxed); }
    int64_t GetUtcTime_ns() const override { return m_utc_ns.load(std::memory_order_relaxed); }

    // Moves both clocks forward (or back, when negative).
    void Advance_ms(int64_t ms) {
        m_utc_ns.fetch_add(ms * 1'000'000, std::memory_order_relaxed);
        m_tick.fetch_add(static_cast<uint32_t>(ms), std::memory_order_relaxed);
    }
    void Advance_s(int64_t s) { Advance_ms(s * 1000); }

    // Sets the wall clock alone; the tick stays.
    void SetUtc_ns(int64_t ns) { m_utc_ns.store(ns, std::memory_order_relaxed); }
    void SetUtc_ms(int64_t ms) { SetUtc_ns(ms * 1'000'000); }
    void SetUtc_s(int64_t s) { SetUtc_ns(s * 1'000'000'000); }
    // Sets the tick alone; the wall clock stays.
    void SetTick(uint32_t tick) { m_tick.store(tick, std::memory_order_relaxed); }

private:
    std::atomic<int64_t> m_utc_ns;
    std::atomic<uint32_t> m_tick;
};

}  // namespace plexaro::testing
