#include "MemoryRelease.h"

#include <gtest/gtest.h>

#include <cstring>
#include <malloc.h>
#include <memory>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerAllocator = true; // it keeps freed blocks in quarantine, not glibc's heaps
#else
constexpr bool kSanitizerAllocator = false;
#endif

// Freed blocks each held below a live one: the allocator alone keeps their pages, as it does
// with a closed screen's pictures among what the rest of the program still holds.
TEST(MemoryReleaseTest, FreedBlocksBetweenLiveOnesGoBackToTheSystem) {
    if (kSanitizerAllocator) {
        GTEST_SKIP() << "the sanitizer's allocator, not glibc's, holds the blocks";
    }
    if (memory_release::residentKiB() == 0) {
        GTEST_SKIP() << "no /proc/self/status";
    }
    constexpr int kBlocks = 1024;
    constexpr size_t kBlockBytes = 64 * 1024; // under the allocator's mapping threshold
    constexpr size_t kPinBytes = 5000;        // past its per-thread caches, so taken from the top
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);    // fixed, so the blocks come from the heap
    std::vector<std::unique_ptr<char[]>> blocks;
    std::vector<std::unique_ptr<char[]>> pins;
    for (int i = 0; i < kBlocks; ++i) {
        blocks.emplace_back(new char[kBlockBytes]);
        std::memset(blocks.back().get(), 1, kBlockBytes);
        pins.emplace_back(new char[kPinBytes]);
    }
    blocks.clear();
    const long long kept = memory_release::residentKiB();
    memory_release::returnFreedMemory();
    const long long released = kept - memory_release::residentKiB();
    EXPECT_GT(released, (long long)(kBlocks * kBlockBytes / 1024 / 2)) << "KiB handed back: " << released;
}
