#pragma once

// Worker threads.
//
// A derived class supplies the body (ThreadMain) and the name; BTLThread starts the thread,
// asks it to stop by posting WM_QUIT to its message queue (so a body that runs an event
// manager ends by itself), waits for it with a time-out and cancels it when it does not end in
// time. The handle is an eventfd that becomes readable when the thread has ended, so an event
// manager can wait for a thread's end.
//
// The new thread has its message queue before Start returns, so that RequestStop never gets
// lost. An exception that leaves the body is logged; the thread then ends with
// kThreadExitUnhandled. Start, Stop and destruction are called from threads other than the
// thread itself; RequestStop from any thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "Brantel/BTLKernelObject.h"

namespace btl {

inline constexpr uint32_t kThreadExitTerminated = 3358;     // 0xD1E: ended by Stop
inline constexpr uint32_t kThreadExitUnhandled = 14593516;  // 0xDEADEC: the body threw

class IBTLThreadImpl {
public:
    virtual uint32_t ThreadMain(void* argument) = 0;
    virtual std::string& GetThreadName(std::string& name) = 0;

protected:
    ~IBTLThreadImpl() = default;
};

struct BTLThreadState;

class BTLThread : public IBTLKernelObject, public IBTLThreadImpl {
public:
    BTLThread();
    // A thread still held (running, or ended but never stopped) is a fatal error: logged at
    // fatal level; when the process goes on, the thread is cancelled and forgotten.
    ~BTLThread() override;
    BTLThread(const BTLThread&) = delete;
    BTLThread& operator=(const BTLThread&) = delete;

    // Starts the thread with `argument` for ThreadMain. Throws
    // BTLThreadAlreadyRunningException while a thread is held, BTLThreadStartException when
    // none can be created (both with the thread's name).
    void Start(void* argument = nullptr);
    // Asks the thread to stop and waits at most `timeout_ms`; a thread that has not ended then
    // is logged and cancelled (exit code kThreadExitTerminated). Throws
    // BTLThreadNotRunningException when no thread is held.
    void Stop(uint32_t timeout_ms);

    // The end handle while a thread is held: readable once the thread has ended.
    HANDLE GetHandle() const override;
    // Posts WM_QUIT (0, 0) to the thread; returns whether it was posted.
    virtual int RequestStop();
    virtual bool IsStopRequested() const { return stopRequested_.load(); }

    // The thread's ID (0 while none is held).
    uint32_t GetThreadId() const { return threadId_.load(); }
    // The exit code of the last thread once it has ended (also after Stop); false before.
    bool GetExitCode(uint32_t& code) const;

protected:
    void SetStopRequested(bool requested) { stopRequested_.store(requested); }

private:
    static void* Entry(void* self);
    void RunBody(BTLThreadState* state, void* argument);
    std::string ThreadNameForLog();

    std::shared_ptr<BTLThreadState> state_;  // shared with the running thread
    std::atomic<uint32_t> threadId_{0};
    std::atomic<bool> stopRequested_{false};
};

// A thread whose body is a T created on the new thread and deleted there when its body
// returns, so that what T makes in its constructor (an event manager, timers) belongs to it.
template <class T>
class BTLThreadT : public BTLThread {
public:
    BTLThreadT() = default;
    ~BTLThreadT() override {
        // A T whose body threw is still here; the thread has ended by now.
        delete impl_;
    }

    uint32_t ThreadMain(void* argument) override {
        T* impl = new T();
        {
            std::lock_guard<std::mutex> lock(implLock_);
            delete impl_;  // left by a body that threw in an earlier run
            impl_ = impl;
        }
        const uint32_t result = impl->ThreadMain(argument);
        {
            std::lock_guard<std::mutex> lock(implLock_);
            impl_ = nullptr;
        }
        delete impl;
        return result;
    }

    std::string& GetThreadName(std::string& name) override {
        std::lock_guard<std::mutex> lock(implLock_);
        if (impl_ == nullptr) {
            name = "unknown";
            return name;
        }
        return impl_->GetThreadName(name);
    }

private:
    std::mutex implLock_;
    T* impl_ = nullptr;
};

}  // namespace btl
