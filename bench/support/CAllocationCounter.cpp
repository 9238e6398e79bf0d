// Replaces the C allocator's entry points with ones that count the calls of each thread and hand
// on to glibc's own allocator. Linked (target novels_bench_c_allocations) only by benchmarks
// whose frame calls into C libraries that allocate, as OpenAL does.
#include <cerrno>
#include <cstddef>

#include "bench/support/ThreadCounts.h"

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t size) {
    ++benchsupport::threadMallocs;
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    ++benchsupport::threadMallocs;
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
    ++benchsupport::threadMallocs;
    return __libc_realloc(p, size);
}
void free(void* p) {
    __libc_free(p);
}
void* memalign(size_t alignment, size_t size) {
    ++benchsupport::threadMallocs;
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    ++benchsupport::threadMallocs;
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
    ++benchsupport::threadMallocs;
    void* p = __libc_memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}
