#include "platform/ThreadMessageQueue.h"

#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <map>
#include <string>

#include "Brantel/BTLException.h"
#include "Brantel/BTLTick.h"

namespace btl::platform {
namespace {

// Queues by thread ID. Leaked on purpose: threads may post while the process exits.
struct QueueDirectory {
    std::mutex lock;
    std::map<uint32_t, std::shared_ptr<ThreadMessageQueue>> queues;
};

QueueDirectory& Directory() {
    static QueueDirectory* directory = new QueueDirectory;
    return *directory;
}

// Owns the calling thread's entry in the directory and removes it when the thread ends.
struct ThreadQueueHolder {
    std::shared_ptr<ThreadMessageQueue> queue;
    uint32_t threadId = 0;
    ~ThreadQueueHolder() {
        if (!queue) return;
        {
            QueueDirectory& directory = Directory();
            std::lock_guard<std::mutex> lock(directory.lock);
            directory.queues.erase(threadId);
        }
        MSG message;
        while (queue->Peek(&message, true))
            if (message.message == kFinalTargetMessage && message.target != nullptr)
                message.target->OnMessage(message);
    }
};

thread_local ThreadQueueHolder t_holder;

std::shared_ptr<ThreadMessageQueue> FindQueue(uint32_t threadId) {
    QueueDirectory& directory = Directory();
    std::lock_guard<std::mutex> lock(directory.lock);
    auto it = directory.queues.find(threadId);
    if (it == directory.queues.end()) return nullptr;
    return it->second;
}

bool Post(uint32_t threadId, IBTLMessageTarget* target, uint32_t message, uintptr_t wParam,
          intptr_t lParam) {
    std::shared_ptr<ThreadMessageQueue> queue = FindQueue(threadId);
    if (!queue) {
        errno = ESRCH;
        return false;
    }
    MSG msg;
    msg.target = target;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = btl::GetTickCount();
    queue->Post(msg);
    return true;
}

}  // namespace

ThreadMessageQueue::ThreadMessageQueue() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (fd_ < 0) throw BTLEvtCreateException();
}

ThreadMessageQueue::~ThreadMessageQueue() {
    close(fd_);
}

void ThreadMessageQueue::Post(const MSG& message) {
    std::lock_guard<std::mutex> lock(lock_);
    messages_.push_back(message);
    if (messages_.size() == 1) {
        const uint64_t one = 1;
        // Cannot fail: the counter is 0 or 1 here.
        [[maybe_unused]] ssize_t n = write(fd_, &one, sizeof one);
    }
}

bool ThreadMessageQueue::Peek(MSG* message, bool remove) {
    std::lock_guard<std::mutex> lock(lock_);
    if (messages_.empty()) return false;
    *message = messages_.front();
    if (remove) {
        messages_.pop_front();
        if (messages_.empty()) {
            uint64_t value = 0;
            [[maybe_unused]] ssize_t n = read(fd_, &value, sizeof value);
        }
    }
    return true;
}

bool ThreadMessageQueue::IsEmpty() const {
    std::lock_guard<std::mutex> lock(lock_);
    return messages_.empty();
}

std::shared_ptr<ThreadMessageQueue> CurrentThreadQueue() {
    if (!t_holder.queue) {
        auto queue = std::make_shared<ThreadMessageQueue>();
        const uint32_t threadId = btl::GetCurrentThreadId();
        {
            QueueDirectory& directory = Directory();
            std::lock_guard<std::mutex> lock(directory.lock);
            directory.queues[threadId] = queue;
        }
        t_holder.threadId = threadId;
        t_holder.queue = std::move(queue);
    }
    return t_holder.queue;
}

}  // namespace btl::platform

namespace btl {

uint32_t GetCurrentThreadId() {
    return static_cast<uint32_t>(syscall(SYS_gettid));
}

void EnsureMessageQueue() {
    platform::CurrentThreadQueue();
}

bool PostThreadMessage(uint32_t threadId, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return platform::Post(threadId, nullptr, message, wParam, lParam);
}

bool PostTargetMessage(uint32_t threadId, IBTLMessageTarget* target, uint32_t message,
                       uintptr_t wParam, intptr_t lParam) {
    return platform::Post(threadId, target, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
    MSG msg;
    msg.message = WM_QUIT;
    msg.wParam = static_cast<uintptr_t>(static_cast<intptr_t>(exitCode));
    msg.time = btl::GetTickCount();
    platform::CurrentThreadQueue()->Post(msg);
}

bool PeekMessage(MSG* message, bool remove) {
    if (!platform::t_holder.queue) return false;
    return platform::t_holder.queue->Peek(message, remove);
}

bool HasQueuedMessages() {
    return platform::t_holder.queue && !platform::t_holder.queue->IsEmpty();
}

void DispatchMessage(const MSG* message) {
    if (message != nullptr && message->target != nullptr) message->target->OnMessage(*message);
}

uint32_t RegisterWindowMessage(const char* name) {
    if (name == nullptr || *name == '\0') return 0;
    struct Registry {
        std::mutex lock;
        std::map<std::string, uint32_t> ids;
    };
    static Registry* registry = new Registry;
    std::string key(name);
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::lock_guard<std::mutex> lock(registry->lock);
    auto it = registry->ids.find(key);
    if (it != registry->ids.end()) return it->second;
    const uint32_t id = kFirstRegisteredMessage + static_cast<uint32_t>(registry->ids.size());
    if (id > 0xFFFF) return 0;
    registry->ids.emplace(std::move(key), id);
    return id;
}

}  // namespace btl
