#include "Brantel/BTLEventManager.h"

#include "Brantel/BTLFdWatch.h"
#include "Brantel/BTLLogging.h"
#include "Brantel/BTLIpcWriteBatch.h"
#include "platform/WaitForMultipleObjects.h"

namespace btl {
namespace {

// The cookie of the multiplexing event; every other cookie is the address of a record.
constexpr uint64_t kMultiplexCookie = 1;
// Longest wait of one turn: bounds the delay of deferred deletions.
constexpr uint32_t kTurnWaitMs = 1000;
// QS_ALLINPUT.
constexpr uint32_t kAllInput = 0x4FF;
// With multiplexing, a batch ends once more than this many messages were handled.
constexpr int kBatchLimit = 10;

}  // namespace

BTLEventManager::BTLEventManager()
    : waiter_(std::make_unique<BTLWaitForMultipleObjects>()),
      constructingThreadId_(GetCurrentThreadId()) {
    EnsureMessageQueue();
}

BTLEventManager::~BTLEventManager() {
    {
        std::lock_guard<std::mutex> lock(lock_);
        registrations_.clear();
    }
    waiter_.reset();
    // The base carries out the pending deletions.
}

bool BTLEventManager::RegisterObject(const IBTLKernelObject* object, IBTLEventManagerSink* sink) {
    if (object == nullptr || sink == nullptr) return false;
    std::lock_guard<std::mutex> lock(lock_);
    auto record = std::make_unique<RegObj>(RegObj{object, sink});
    // Descriptors behind a watch are waited on directly, without the watch's nested set.
    const auto* owner = dynamic_cast<const IBTLFdWatchOwner*>(object);
    if (!waiter_->RegisterObject(object->GetHandle(), reinterpret_cast<uint64_t>(record.get()),
                                 owner != nullptr ? &owner->GetFdWatch() : nullptr)) {
        return false;
    }
    registrations_.push_back(std::move(record));
    return true;
}

bool BTLEventManager::UnregisterObject(const IBTLKernelObject* object) {
    std::lock_guard<std::mutex> lock(lock_);
    for (auto it = registrations_.begin(); it != registrations_.end(); ++it) {
        if ((*it)->object != object) continue;
        const bool known = waiter_->UnregisterObject(object->GetHandle());
        registrations_.erase(it);
        return known;
    }
    return false;
}

int BTLEventManager::Run() {
    int exitCode = 0;
    bool running = true;
    while (running) {
        uint64_t cookie = 0;
        // While the multiplexing event carries the rest of the queue, the queue itself waits
        // for that event's turn.
        const uint32_t result = waiter_->Wait(kTurnWaitMs, cookie, !multiplexPending_, kAllInput);
        if (result == BTLWaitForMultipleObjects::kInputAvailable) {
            if (multiplexEvent_.GetHandle() == kInvalidHandle) {
                running = PumpWinMsgs(exitCode);
            } else {
                // Multiplexed messages are handed over only in the multiplexing event's turns,
                // so that they hold one place in the rotation.
                multiplexEvent_.Set();
                multiplexPending_ = true;
            }
        } else if (result == kWaitObject0 && cookie == kMultiplexCookie) {
            if (multiplexEvent_.ConsumeSignal() == BTLSignalState::eSignalled) {
                multiplexPending_ = false;
                running = PumpWinMsgs(exitCode);
            }
        } else if (result == kWaitObject0) {
            Dispatch(cookie, false);
        } else if (result == kWaitAbandoned) {
            Dispatch(cookie, true);
        }
        DeleteDeferred();
    }
    return exitCode;
}

void BTLEventManager::Dispatch(uint64_t cookie, bool abandoned) {
    // Take everything out of the record first: the sink may unregister (and so free) it.
    const RegObj* record = reinterpret_cast<const RegObj*>(cookie);
    const IBTLKernelObject* object = record->object;
    IBTLEventManagerSink* sink = record->sink;
    const HANDLE handle = object->GetHandle();
    if (!abandoned) {
        switch (object->ConsumeSignal()) {
            case BTLSignalState::eNotSignalled:
                return;
            case BTLSignalState::eAbandoned:
                abandoned = true;
                break;
            case BTLSignalState::eSignalled:
                break;
        }
    }
    bool keep;
    {
        // Messages the sink writes to its links go out together when it returns.
        BTLIpcWriteBatch::Scope batch;
        keep = abandoned ? sink->OnObjectAbandoned(object) : sink->OnObjectSignalled(object);
    }
    if (!keep && waiter_->IsRegisteredObject(handle)) UnregisterObject(object);
}

bool BTLEventManager::PumpWinMsgs(int& exitCode) {
    bool running = true;
    const bool multiplexing = multiplexEvent_.GetHandle() != kInvalidHandle;
    int counter = 0;
    MSG msg;
    while (running && PeekMessage(&msg, true)) {
        if (msg.message == WM_QUIT) {
            LogDbg("Event Manager received quit message - stopping...");
            exitCode = static_cast<int>(msg.wParam);
            running = false;
        } else {
            OnWinMsg(&msg);
        }
        ++counter;
        if (multiplexing && counter > kBatchLimit) break;
    }
    // Give the rest of the queue another turn in the rotation.
    if (running && multiplexing && HasQueuedMessages()) {
        multiplexEvent_.Set();
        multiplexPending_ = true;
    }
    return running;
}

void BTLEventManager::Stop() {
    uint32_t home = GetHomeThreadId();
    // Before the first turn the loop will most likely run on the thread that built it.
    if (home == 0) home = constructingThreadId_;
    PostThreadMessage(home, WM_QUIT, 0, 0);
}

uint32_t BTLEventManager::GetHomeThreadId() const {
    return waiter_->GetHomeThreadId();
}

void BTLEventManager::EnableWinMsgMultiplexing() {
    if (multiplexEvent_.GetHandle() != kInvalidHandle) return;
    multiplexEvent_.Create(false, false, nullptr);
    if (!waiter_->RegisterObject(multiplexEvent_.GetHandle(), kMultiplexCookie)) {
        LogFatal(
            "Failed to initialize essential resource, unable to continue. (failed to register "
            "event object in %s)",
            "btl::BTLEventManager::EnableWinMsgMultiplexing");
    }
}

void BTLEventManager::OnWinMsg(MSG* msg) {
    DispatchMessage(msg);
}

}  // namespace btl
