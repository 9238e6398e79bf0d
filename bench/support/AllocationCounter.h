#pragma once

#include <cstdint>

// Heap allocations made by this process so far, counted by the global operator new that
// AllocationCounter.cpp replaces.
uint64_t HeapAllocations();
