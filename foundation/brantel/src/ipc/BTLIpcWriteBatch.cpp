#include "Brantel/BTLIpcWriteBatch.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "Brantel/BTLLogging.h"
#include "platform/BlockingWaitHook.h"

namespace btl {

namespace {

struct BatchState {
    int depth = 0;
    std::vector<IBTLIpcBatchedWriter*> held;
    std::vector<IBTLIpcBatchedWriter*> flushing;  // kept to reuse its storage
};

BatchState& State() {
    thread_local BatchState state;
    return state;
}

// Sends the held writes before the platform's waits may block.
struct FlushBeforeWait final : platform::IBlockingWaitHook {
    void BeforeBlockingWait() noexcept override { BTLIpcWriteBatch::FlushHeld(); }
};
constinit FlushBeforeWait g_flushBeforeWait;

}  // namespace

IBTLIpcBatchedWriter::IBTLIpcBatchedWriter() : m_pServingThread(&State()) {}

void IBTLIpcBatchedWriter::ServedOnThisThread() {
    m_pServingThread.store(&State(), std::memory_order_relaxed);
}

BTLIpcWriteBatch::Scope::Scope() {
    ++State().depth;
}

BTLIpcWriteBatch::Scope::~Scope() {
    BatchState& state = State();
    if (state.depth == 1 && !state.held.empty()) FlushAll();
    --state.depth;
}

bool BTLIpcWriteBatch::IsOpen() {
    return State().depth > 0;
}

bool BTLIpcWriteBatch::MayHold(const IBTLIpcBatchedWriter* writer) {
    BatchState& state = State();
    return state.depth > 0 &&
           writer->m_pServingThread.load(std::memory_order_relaxed) == &state;
}

void BTLIpcWriteBatch::Hold(IBTLIpcBatchedWriter* writer) {
    if (writer->m_bHeldInBatch) return;
    // Nothing is held before the first Hold, so the hook is installed here.
    static const bool hooked = (platform::SetBlockingWaitHook(&g_flushBeforeWait), true);
    (void)hooked;
    writer->m_bHeldInBatch = true;
    State().held.push_back(writer);
}

bool BTLIpcWriteBatch::Release(IBTLIpcBatchedWriter* writer) {
    if (!writer->m_bHeldInBatch) return false;
    writer->m_bHeldInBatch = false;
    auto& held = State().held;
    held.erase(std::remove(held.begin(), held.end(), writer), held.end());
    // A writer released while a flush round runs is skipped by that round.
    auto& flushing = State().flushing;
    std::replace(flushing.begin(), flushing.end(), writer,
                 static_cast<IBTLIpcBatchedWriter*>(nullptr));
    return true;
}

void BTLIpcWriteBatch::FlushFor(const IBTLIpcIO* io) {
    auto& held = State().held;
    for (size_t i = 0; i < held.size();) {
        IBTLIpcBatchedWriter* writer = held[i];
        if (writer->GetBatchedIO() != io) {
            ++i;
            continue;
        }
        held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
        writer->m_bHeldInBatch = false;
        writer->FlushBatchedWrites();
    }
}

void BTLIpcWriteBatch::FlushHeld() {
    BatchState& state = State();
    if (state.held.empty()) return;
    // Within the current scope, so that what the flush makes others write is held again and
    // sent by the same loop.
    ++state.depth;
    FlushAll();
    --state.depth;
}

// Runs with the scope still open (depth 1): what a flush makes others write (a pull asking
// its sink for more) is held again and sent in the next round.
void BTLIpcWriteBatch::FlushAll() {
    BatchState& state = State();
    while (!state.held.empty()) {
        state.flushing.swap(state.held);
        for (size_t i = 0; i < state.flushing.size(); ++i) {
            IBTLIpcBatchedWriter* writer = state.flushing[i];
            if (writer == nullptr) continue;
            writer->m_bHeldInBatch = false;
            state.flushing[i] = nullptr;
            try {
                writer->FlushBatchedWrites();
            } catch (const std::exception& e) {
                LogErr("Flushing held writes failed: %s", e.what());
            } catch (...) {
                LogErr("Flushing held writes failed");
            }
        }
        state.flushing.clear();
    }
}

}  // namespace btl
