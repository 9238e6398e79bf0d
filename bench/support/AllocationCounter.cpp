/*
 * Replaces the global operator new so that its calls are counted twice over: in one atomic total
 * for the process and in a plain counter for each thread. The array forms forward to the
 * single-object ones, so an allocation is counted once. The deletes count nothing, so freeing
 * never lowers a figure.
 */
#include "bench/support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "bench/support/ThreadCounts.h"

namespace {
std::atomic<uint64_t> allocations{0};
// Constant initialization lets operator new raise this at any time, even before main, with no
// first-use setup.
constinit thread_local uint64_t threadNews = 0;
}  // namespace

namespace benchsupport {
constinit thread_local uint64_t threadMallocs = 0;
}

uint64_t HeapAllocations() {
    return allocations.load(std::memory_order_relaxed);
}

ThreadAllocations ThisThreadAllocations() {
    return {threadNews, benchsupport::threadMallocs};
}

// The replacements pair malloc with free; GCC cannot see that and warns at each delete.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    ++threadNews;
    // malloc(0) may return null, which would be thrown here as bad_alloc, so 0 bytes are asked for
    // as 1.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    ++threadNews;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return ::operator new(size, tag);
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
