#include <ctime>

#include "DelayKit/DelayTime.h"

namespace nvl::delayengine {

namespace {

class CSystemDelayClock final : public IDelayClock {
public:
    uint64_t GetUtcFileTime() const override {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        return UnixTimeToFileTime(now.tv_sec, static_cast<uint32_t>(now.tv_nsec));
    }
};

}  // namespace

const IDelayClock& SystemDelayClock() {
    static const CSystemDelayClock clock;
    return clock;
}

}  // namespace nvl::delayengine
