#pragma once

#include <cstdint>

// Heap allocations made by this process so far, counted by the global operator new that
// AllocationCounter.cpp replaces (target novels_bench_allocations), on every thread.
uint64_t HeapAllocations();

// The calling thread's own allocations so far, so that the threads a library runs for itself
// (OpenAL's mixer) stay out of a frame's figure. Take one before and one after the work.
struct ThreadAllocations {
    // Calls of the global operator new.
    uint64_t News = 0;
    // Calls of the C allocator (malloc, calloc, realloc and the aligned forms), operator new's
    // own included: C libraries (OpenAL, SDL) allocate there. Counted only in a program that
    // also links novels_bench_c_allocations, which replaces them; 0 otherwise.
    uint64_t Mallocs = 0;

    ThreadAllocations operator-(const ThreadAllocations& earlier) const {
        return {News - earlier.News, Mallocs - earlier.Mallocs};
    }
};
ThreadAllocations ThisThreadAllocations();
