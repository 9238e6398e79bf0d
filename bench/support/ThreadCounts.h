#pragma once

#include <cstdint>

namespace benchsupport {

// The calling thread's calls of the C allocator, kept by AllocationCounter.cpp and counted by
// the replacements in CAllocationCounter.cpp. Initialised before any code runs, so that reading
// it from inside malloc never runs a thread-local initialiser (which could allocate).
extern constinit thread_local uint64_t threadMallocs;

}  // namespace benchsupport
