#pragma once

// Records the largest single heap request made while a probe is alive, so tests can show that
// hostile lengths and counts do not turn into huge allocations.

#include <cstddef>

namespace btltest {

class AllocationProbe {
public:
    AllocationProbe();
    ~AllocationProbe();
    AllocationProbe(const AllocationProbe&) = delete;
    AllocationProbe& operator=(const AllocationProbe&) = delete;

    std::size_t LargestRequestBytes() const;
};

}  // namespace btltest
