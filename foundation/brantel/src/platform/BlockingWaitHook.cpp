#include "platform/BlockingWaitHook.h"

#include <atomic>

namespace btl::platform {

namespace {

constinit std::atomic<IBlockingWaitHook*> g_hook{nullptr};

}  // namespace

void SetBlockingWaitHook(IBlockingWaitHook* hook) {
    g_hook.store(hook, std::memory_order_release);
}

void BeforeBlockingWait() {
    if (IBlockingWaitHook* hook = g_hook.load(std::memory_order_acquire))
        hook->BeforeBlockingWait();
}

}  // namespace btl::platform
