#pragma once

// Thread message queues: the stand-in for Windows thread and window messages.
//
// Every thread that runs an event manager (and every BTLThread) has one queue; other threads
// post to it by thread ID. A queue exists from EnsureMessageQueue (the event manager's
// constructor and BTLThread call it) until its thread ends; posts to a thread without a queue
// fail, as PostThreadMessage does on Windows. The event manager of the thread waits on its
// queue together with its registered objects and hands each message to OnWinMsg.
//
// A message may name a target (the stand-in for a window): DispatchMessage hands the message
// to the target's OnMessage on the queue's thread.

#include <cstdint>

namespace btl {

inline constexpr uint32_t WM_NULL = 0x0000;
inline constexpr uint32_t WM_QUIT = 0x0012;
inline constexpr uint32_t WM_USER = 0x0400;
inline constexpr uint32_t WM_APP = 0x8000;
// The first ID that RegisterWindowMessage hands out.
inline constexpr uint32_t kFirstRegisteredMessage = 0xC000;

struct MSG;

// Receives the messages posted to it (the stand-in for a window procedure).
class IBTLMessageTarget {
public:
    virtual void OnMessage(const MSG& message) = 0;

protected:
    ~IBTLMessageTarget() = default;
};

struct MSG {
    IBTLMessageTarget* target = nullptr;  // null for a thread message
    uint32_t message = WM_NULL;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    uint32_t time = 0;  // the tick (btl::GetTickCount) when it was posted
};

// The calling thread's ID as the message functions know it (the kernel thread ID; never 0).
uint32_t GetCurrentThreadId();

// Creates the calling thread's queue unless it exists. Posts made from then on are kept.
void EnsureMessageQueue();

// Appends a message to the queue of thread `threadId`. false (errno ESRCH) when that thread
// has no queue; the message is then lost. Callable from any thread.
bool PostThreadMessage(uint32_t threadId, uint32_t message, uintptr_t wParam, intptr_t lParam);

// As PostThreadMessage, for a message that DispatchMessage hands to `target`.
bool PostTargetMessage(uint32_t threadId, IBTLMessageTarget* target, uint32_t message,
                       uintptr_t wParam, intptr_t lParam);

// Posts WM_QUIT with wParam `exitCode` to the calling thread's own queue (creating it).
void PostQuitMessage(int exitCode);

// Takes the oldest message of the calling thread's queue into `message` (removing it when
// `remove` is set). false when the queue is empty or does not exist.
bool PeekMessage(MSG* message, bool remove);

// Whether the calling thread's queue holds a message.
bool HasQueuedMessages();

// Hands a message with a target to the target; a message without one is dropped.
void DispatchMessage(const MSG* message);

// The process-wide message ID for `name` (compared without case): the same name always gives
// the same ID, from kFirstRegisteredMessage up to 0xFFFF; 0 when the name is empty or the IDs
// are used up.
uint32_t RegisterWindowMessage(const char* name);

}  // namespace btl
