#pragma once

// What runs before a thread may sleep in a wait. The waits of the platform layer call
// `BeforeBlockingWait` before any wait that may block; a layer above (the write batching of
// the message drivers, which must send held writes before its thread sleeps) registers the
// hook once.
//
// Threads: the hook is process-wide and is called on the waiting thread; it keeps whatever
// state it needs per thread.

namespace btl::platform {

class IBlockingWaitHook {
public:
    // Called on the thread about to wait. Must not throw.
    virtual void BeforeBlockingWait() noexcept = 0;

protected:
    ~IBlockingWaitHook() = default;
};

// Installs `hook` (which lives until the process ends) in place of any earlier one; nullptr
// removes it.
void SetBlockingWaitHook(IBlockingWaitHook* hook);

// Runs the installed hook, if any.
void BeforeBlockingWait();

}  // namespace btl::platform
