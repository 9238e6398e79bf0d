#pragma once

#include <cstddef>

namespace stage {

// Small blocks for engine objects that are made and freed all game long (behaviours, scene
// objects, routine frames). Blocks of one size class are carved from shared chunks, so objects
// made one after another sit next to each other and the per-frame loops over them stay in the
// cache; a freed block is reused by the next allocation of its class without touching the heap.
// Sanitizer builds use the plain heap so that a use after free is still caught.
class BlockPool {
public:
    static void* Allocate(std::size_t size);
    static void Free(void* block, std::size_t size) noexcept;
};

}  // namespace stage
