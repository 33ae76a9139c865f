#include "Brantel/BTLDeferDelete.h"

#include <utility>

namespace btl {

BTLDeferDeleteCollection::~BTLDeferDeleteCollection() {
    DeleteDeferred();
}

void BTLDeferDeleteCollection::DeferDelete(IDeferDelete* entry) {
    if (entry == nullptr) return;
    std::unique_ptr<IDeferDelete> owned(entry);
    pending_.push_back(std::move(owned));
}

void BTLDeferDeleteCollection::DeleteDeferred() {
    // Destructors may hand over further entries; they land in pending_ and are taken by the
    // next pass.
    while (!pending_.empty()) {
        std::vector<std::unique_ptr<IDeferDelete>> batch;
        batch.swap(pending_);
        for (auto& entry : batch) entry.reset();
    }
}

}  // namespace btl
