/*
 * Hands out blocks in size classes 16 bytes apart, up to 1024 bytes; larger and zero sizes go to
 * the heap. Allocate takes the most recently freed block of the class, or else cuts one from that
 * class's current chunk. Free works out the class again from the size, so it must be given the
 * same size as Allocate. One mutex covers all classes.
 */
#include "engine/core/BlockPool.h"

#include <array>
#include <mutex>
#include <new>
#include <vector>

namespace stage {

#ifndef STAGE_SANITIZE

namespace {

constexpr std::size_t kGranule = 16;
constexpr std::size_t kLargest = 1024;
constexpr std::size_t kClassCount = kLargest / kGranule;
constexpr std::size_t kChunkBytes = 64 * 1024;

struct FreeBlock {
    // The link lies in the freed block's own first bytes, which even the smallest 16-byte block
    // has room for.
    FreeBlock* Next;
};

struct SizeClass {
    FreeBlock* Free = nullptr;
    char* Cursor = nullptr;  // the untouched rest of the newest chunk
    char* End = nullptr;
};

struct Pool {
    std::mutex Lock;
    std::array<SizeClass, kClassCount + 1> Classes{};
};

// Never destroyed: blocks may be freed by static destructors that run after any other static.
Pool& GetPool() {
    static Pool* pool = new Pool;
    return *pool;
}

// Rounds up: 40 bytes gives class 3, a 48-byte block, and 1024 gives 64, the last class.
std::size_t ClassOf(std::size_t size) {
    return (size + kGranule - 1) / kGranule;
}

}  // namespace

void* BlockPool::Allocate(std::size_t size) {
    std::size_t index = ClassOf(size);
    if (size == 0 || index > kClassCount) return ::operator new(size);
    std::size_t blockBytes = index * kGranule;

    Pool& pool = GetPool();
    std::lock_guard lock(pool.Lock);
    SizeClass& sizeClass = pool.Classes[index];
    if (FreeBlock* block = sizeClass.Free) {
        sizeClass.Free = block->Next;
        return block;
    }
    // A tail too small for a block is abandoned: 48-byte blocks fill 65,520 of a chunk's 65,536
    // bytes, leaving 16 unused.
    if (sizeClass.Cursor == nullptr || sizeClass.Cursor + blockBytes > sizeClass.End) {
        // Chunks are kept for the life of the process; the pool only grows to the peak.
        sizeClass.Cursor = static_cast<char*>(::operator new(kChunkBytes));
        sizeClass.End = sizeClass.Cursor + kChunkBytes;
    }
    void* block = sizeClass.Cursor;
    sizeClass.Cursor += blockBytes;
    return block;
}

void BlockPool::Free(void* block, std::size_t size) noexcept {
    if (!block) return;
    std::size_t index = ClassOf(size);
    if (size == 0 || index > kClassCount) {
        ::operator delete(block);
        return;
    }
    Pool& pool = GetPool();
    std::lock_guard lock(pool.Lock);
    auto* node = static_cast<FreeBlock*>(block);
    node->Next = pool.Classes[index].Free;
    pool.Classes[index].Free = node;
}

#else

void* BlockPool::Allocate(std::size_t size) {
    return ::operator new(size);
}
void BlockPool::Free(void* block, std::size_t) noexcept {
    ::operator delete(block);
}

#endif

}  // namespace stage
