#pragma once

// Counts the calls of the global operator new while an AllocationCounter lives. The test binary
// replaces the global allocation functions for this (AllocationCounter.cpp), so there can be
// only one such hook per binary.

#include <cstddef>

namespace coretest {

class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    std::size_t Count() const;
};

}  // namespace coretest
