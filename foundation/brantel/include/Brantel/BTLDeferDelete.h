#pragma once

// Deferred deletion: an object that must die while one of its own callbacks (or a callback of
// an object it owns) is on the stack is handed over here and deleted later, when nothing of it
// is on the stack any more. The event manager is such a collection and empties it at the end
// of every loop turn.
//
// Typical use inside a sink callback:
//     io_->Close();
//     eventManager_->DeferDelete(new btl::TDeferDelete<btl::IBTLIpcIO>(io_));
//     io_ = nullptr;

#include <memory>
#include <vector>

namespace btl {

// One pending deletion.
class IDeferDelete {
public:
    virtual ~IDeferDelete() = default;
};

// Owns one T and deletes it when the entry itself is deleted.
template <class T>
class TDeferDelete : public IDeferDelete {
public:
    explicit TDeferDelete(T* object) : object_(object) {}
    ~TDeferDelete() override {
        delete object_;
        object_ = nullptr;
    }
    TDeferDelete(const TDeferDelete&) = delete;
    TDeferDelete& operator=(const TDeferDelete&) = delete;

private:
    T* object_;
};

// The pending list. Used by one thread only (the event manager's): it has no lock.
class BTLDeferDeleteCollection {
public:
    BTLDeferDeleteCollection() = default;
    // Carries out every pending deletion.
    ~BTLDeferDeleteCollection();
    BTLDeferDeleteCollection(const BTLDeferDeleteCollection&) = delete;
    BTLDeferDeleteCollection& operator=(const BTLDeferDeleteCollection&) = delete;

    // Takes ownership of `entry` (a new TDeferDelete, typically); null is ignored.
    void DeferDelete(IDeferDelete* entry);

    // Deletes every pending entry in the order they were handed over, and then the entries
    // that those deletions handed over, until nothing is pending.
    void DeleteDeferred();

    // Number of entries waiting.
    size_t PendingDeletions() const { return pending_.size(); }

private:
    std::vector<std::unique_ptr<IDeferDelete>> pending_;
};

}  // namespace btl
