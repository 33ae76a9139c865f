#pragma once

// Counts the calls of the global operator new while an AllocationCounter lives, and notes the
// largest request, for tests and benchmarks that check that a path allocates nothing or no
// more than it should. The binary that links the object library PlexaroAllocationCounter (or
// compiles src/alloc/AllocationCounter.cpp) has its global allocation functions replaced by
// counting ones; one such replacement per binary.

#include <cstddef>

namespace plexaro::testing {

class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // The number of allocations so far.
    std::size_t Count() const;
    // The largest single request so far, in bytes.
    std::size_t LargestRequestBytes() const;
};

}  // namespace plexaro::testing
