#include <ctime>

#include "Brantel/BTLClock.h"
#include "Brantel/BTLTick.h"

namespace btl {

namespace {

class CSystemClock final : public IClock {
public:
    constexpr CSystemClock() = default;

    uint32_t GetTickCount() const override { return btl::GetTickCount(); }

    int64_t GetUtcTime_ns() const override {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    }
};

constinit const CSystemClock g_systemClock;

}  // namespace

const IClock& SystemClock() {
    return g_systemClock;
}

}  // namespace btl
