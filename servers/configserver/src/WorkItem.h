#pragma once

// A unit of work handed to the thread that owns the data it changes. Each item owns what it
// carries and is deleted by the queue once processed, unless the processing side keeps it.

#include <cstdint>

class IWorkItem {
public:
    virtual ~IWorkItem() = default;
    // The item's type ID, fixed per class; internal to the process.
    virtual int32_t GetType() const = 0;
};

#include <memory>

// Whoever takes work items for a configuration thread. Callable from any thread.
class IWorkItemPoster {
public:
    virtual ~IWorkItemPoster() = default;
    // Takes ownership of the item and queues it.
    virtual void PostWorkItem(std::unique_ptr<IWorkItem> item) = 0;
};
