#include "Brantel/BTLThread.h"

#include <cxxabi.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <exception>

#include "Brantel/BTLException.h"
#include "Brantel/BTLLogging.h"
#include "Brantel/BTLMessageQueue.h"

namespace btl {
namespace {

// How long a cancelled thread gets to unwind before it is given up.
constexpr int kCancelGraceMs = 5000;

}  // namespace

// The state of one started thread, shared by the object and the thread itself (which may
// outlive the object's interest in it when it cannot be cancelled).
struct BTLThreadState {
    pthread_t thread{};
    int endFd = -1;  // readable once the thread has ended
    std::atomic<bool> exitKnown{false};
    std::atomic<uint32_t> exitCode{0};
    ~BTLThreadState() {
        if (endFd >= 0) close(endFd);
    }
};

namespace {

// Handed from Start to the new thread, which answers with its ID once its queue exists.
struct StartBlock {
    BTLThread* thread;
    std::shared_ptr<BTLThreadState> state;
    void* argument;
    std::mutex lock;
    std::condition_variable cv;
    bool started = false;
    uint32_t threadId = 0;
};

bool WaitReadable(int fd, int timeout_ms) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        int left = -1;
        if (timeout_ms >= 0) {
            left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                    .count());
            if (left < 0) left = 0;
        }
        pollfd p{fd, POLLIN, 0};
        const int n = poll(&p, 1, left);
        if (n == 1) return true;
        if (n == 0 || (n < 0 && errno != EINTR)) return false;
    }
}

}  // namespace

BTLThread::BTLThread() : state_(std::make_shared<BTLThreadState>()) {}

BTLThread::~BTLThread() {
    if (state_->endFd < 0) return;
    LogFatal("Attempt to destroy a still-running thread.");
    // Fatal logging is suppressed: end the thread as Stop does, without a word more.
    try {
        if (!WaitReadable(state_->endFd, 0)) {
            pthread_cancel(state_->thread);
            if (!WaitReadable(state_->endFd, kCancelGraceMs)) {
                pthread_detach(state_->thread);
                return;  // the thread keeps the state (and its descriptor) alive
            }
        }
        pthread_join(state_->thread, nullptr);
    } catch (...) {
    }
    close(state_->endFd);
    state_->endFd = -1;
}

HANDLE BTLThread::GetHandle() const {
    return state_->endFd;
}

bool BTLThread::GetExitCode(uint32_t& code) const {
    if (!state_->exitKnown.load()) return false;
    code = state_->exitCode.load();
    return true;
}

std::string BTLThread::ThreadNameForLog() {
    std::string name;
    try {
        GetThreadName(name);
    } catch (...) {
    }
    return name;
}

void BTLThread::Start(void* argument) {
    if (state_->endFd >= 0) throw BTLThreadAlreadyRunningException(ThreadNameForLog());
    stopRequested_.store(false);
    const int endFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (endFd < 0) throw BTLThreadStartException(ThreadNameForLog());
    state_->exitKnown.store(false);
    state_->exitCode.store(0);
    state_->endFd = endFd;

    StartBlock block;
    block.thread = this;
    block.state = state_;
    block.argument = argument;
    const int rc = pthread_create(&state_->thread, nullptr, &BTLThread::Entry, &block);
    if (rc != 0) {
        close(endFd);
        state_->endFd = -1;
        throw BTLThreadStartException(ThreadNameForLog());
    }
    std::unique_lock<std::mutex> lock(block.lock);
    block.cv.wait(lock, [&] { return block.started; });
    threadId_.store(block.threadId);
}

void* BTLThread::Entry(void* raw) {
    auto* block = static_cast<StartBlock*>(raw);
    BTLThread* self = block->thread;
    std::shared_ptr<BTLThreadState> state = block->state;
    void* argument = block->argument;
    // The queue exists before Start returns, so that RequestStop always lands.
    EnsureMessageQueue();
    {
        std::lock_guard<std::mutex> lock(block->lock);
        block->threadId = GetCurrentThreadId();
        block->started = true;
        block->cv.notify_one();
    }
    self->RunBody(state.get(), argument);
    return nullptr;
}

// Catching the cancellation unwind binds a reference to an exception object that does not
// exist (the documented way to let it pass); the sanitizer's null check must not stop it.
__attribute__((no_sanitize("null"))) void BTLThread::RunBody(BTLThreadState* state,
                                                             void* argument) {
    // Signals the end also when the thread is cancelled (the unwinding runs this).
    struct EndSignal {
        BTLThreadState* state;
        ~EndSignal() {
            const uint64_t one = 1;
            [[maybe_unused]] ssize_t n = write(state->endFd, &one, sizeof one);
        }
    } endSignal{state};

    uint32_t code = kThreadExitUnhandled;
    try {
        code = ThreadMain(argument);
    } catch (abi::__forced_unwind&) {
        state->exitCode.store(kThreadExitTerminated);
        state->exitKnown.store(true);
        throw;  // cancellation must unwind to its end
    } catch (const std::exception& e) {
        LogErr("Thread [%s] terminated with an unhandled exception: %s", ThreadNameForLog().c_str(),
               e.what());
    } catch (...) {
        LogErr("Thread [%s] terminated with an unhandled exception", ThreadNameForLog().c_str());
    }
    state->exitCode.store(code);
    state->exitKnown.store(true);
}

void BTLThread::Stop(uint32_t timeout_ms) {
    if (state_->endFd < 0) throw BTLThreadNotRunningException(ThreadNameForLog());
    stopRequested_.store(true);
    RequestStop();
    const int wait = timeout_ms == kInfinite ? -1 : static_cast<int>(timeout_ms & 0x7FFFFFFF);
    bool ended = WaitReadable(state_->endFd, wait);
    if (!ended) {
        LogErr("Failed to stop thread [%s] after %d ms. Terminating.", ThreadNameForLog().c_str(),
               static_cast<int>(timeout_ms));
        // The nearest Linux has to terminating a thread: cancel it at its next cancellation
        // point, unwinding its stack.
        pthread_cancel(state_->thread);
        ended = WaitReadable(state_->endFd, kCancelGraceMs);
        state_->exitCode.store(kThreadExitTerminated);
        state_->exitKnown.store(true);
    }
    if (ended) {
        pthread_join(state_->thread, nullptr);
        close(state_->endFd);
        state_->endFd = -1;
    } else {
        LogErr("Thread [%s] did not end after cancellation; it is left running.",
               ThreadNameForLog().c_str());
        pthread_detach(state_->thread);
        const uint32_t code = state_->exitCode.load();
        // The thread keeps its state; this object starts afresh.
        state_ = std::make_shared<BTLThreadState>();
        state_->exitCode.store(code);
        state_->exitKnown.store(true);
    }
    threadId_.store(0);
    stopRequested_.store(false);
}

int BTLThread::RequestStop() {
    const uint32_t id = threadId_.load();
    if (id == 0) return 0;
    return PostThreadMessage(id, WM_QUIT, 0, 0) ? 1 : 0;
}

}  // namespace btl
