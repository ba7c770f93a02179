#pragma once

#include <cstddef>
#include <cstdint>

// Touches, on a worker, the heap memory the main thread is about to take. The first screen takes
// a few megabytes of fresh memory, and the first touch of a fresh page is costly (on some virtual
// machines some 15 µs, far more than the work done on it); a worker that has touched the pages
// first takes that cost off the main thread. Glibc only; elsewhere, and under a sanitizer's
// allocator, nothing is reserved and nothing touched.
namespace heap_warmup {

// Heap addresses, page-aligned; empty when nothing was reserved.
struct Range {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    std::size_t size() const { return end > begin ? std::size_t(end - begin) : 0; }
};

// Makes the free top of the calling thread's heap at least `bytes` long and returns it: that
// thread's next allocations, up to `bytes` of them, come from this range. Blocks up to about
// three quarters of `bytes` are kept on the heap from then on (glibc's threshold for mapping a
// block on its own rises as it would after the first such block is freed), until
// memory_release::limitKeptFreeMemory fixes it.
Range reserve(std::size_t bytes);

// Maps every page of `range` writable and touches it once, from any thread. The contents are
// left as they are, so the owner may be using the range meanwhile.
void touch(Range range);

// reserve(bytes) on the calling thread, touch() on a worker. Call first thing in main.
void warmInBackground(std::size_t bytes);

} // namespace heap_warmup
