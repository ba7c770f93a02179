#include "HeapWarmup.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define LANXU_HEAP_WARMUP 1
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace heap_warmup {

#if defined(LANXU_HEAP_WARMUP)

namespace {

constexpr int kPieces = 4;

std::uintptr_t pageSize() {
    static const auto size = std::uintptr_t(sysconf(_SC_PAGESIZE));
    return size;
}

std::uintptr_t address(const void* pointer) {
    return reinterpret_cast<std::uintptr_t>(pointer);
}

} // namespace

Range reserve(std::size_t bytes) {
    if (bytes < kPieces * pageSize()) {
        return {};
    }
    // Glibc maps a block above its threshold on its own, and raises the threshold to the size of
    // such a block when it is freed (trimming the heap's top only past twice that).
    void* volatile mapped = std::malloc(bytes / kPieces * 3);
    std::free(mapped);
    // Pieces under the threshold extend the heap; freed, they join its top.
    void* volatile pieces[kPieces] = {};
    for (auto& piece : pieces) {
        piece = std::malloc(bytes / kPieces);
    }
    std::uintptr_t lowest = UINTPTR_MAX;
    std::uintptr_t highest = 0;
    for (auto& piece : pieces) {
        lowest = std::min(lowest, address(piece));
        highest = std::max(highest, address(piece));
    }
    for (auto& piece : pieces) {
        std::free(piece);
    }
    const std::uintptr_t page = pageSize();
    const Range range{(lowest + page - 1) & ~(page - 1), address(sbrk(0)) & ~(page - 1)};
    // A piece that was mapped on its own (the threshold was fixed by mallopt or the environment)
    // lies outside the heap, and so does the range.
    if (lowest == 0 || highest >= range.end || range.size() < bytes - page) {
        return {};
    }
    return range;
}

void touch(Range range) {
    if (range.size() == 0) {
        return;
    }
    // One call maps them all; without it a read would only map the shared zero page, and the
    // owner's first write would still fault.
    if (madvise(reinterpret_cast<void*>(range.begin), range.size(), MADV_POPULATE_WRITE) != 0) {
        return;
    }
    // Some virtual machines charge the first access to a page after it is mapped, not the
    // mapping: a read pays it here. Its value is never used.
    const std::uintptr_t page = pageSize();
    for (std::uintptr_t at = range.begin; at < range.end; at += page) {
        (void)*reinterpret_cast<const volatile char*>(at);
    }
}

#else

Range reserve(std::size_t) {
    return {};
}

void touch(Range) {}

#endif

void warmInBackground(std::size_t bytes) {
    const Range range = reserve(bytes);
    if (range.size() > 0) {
        std::thread([range] { touch(range); }).detach();
    }
}

} // namespace heap_warmup
