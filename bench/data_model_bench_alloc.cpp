// Global allocation functions of bench_data_model that count every allocation, so that the
// update benchmarks can check they allocate nothing. Kept apart from the benchmarks so that
// the compiler does not see new and free side by side.

#include <atomic>
#include <cstdlib>
#include <new>

std::atomic<std::size_t> g_dataModelBenchAllocations{0};

namespace {
void* Allocate(std::size_t size) {
    g_dataModelBenchAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
