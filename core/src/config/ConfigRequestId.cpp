#include <PlexaroCore/ConfigMsgBase.h>

#include <atomic>

namespace nvlcfg {

std::int32_t NextConfigRequestId() {
    // Constant-initialised: no work before main.
    static std::atomic<std::int32_t> s_lastId{0};
    return s_lastId.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace nvlcfg
