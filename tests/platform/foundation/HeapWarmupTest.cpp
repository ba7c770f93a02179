#include "HeapWarmup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
constexpr bool kGlibcAllocator = true;
#else
constexpr bool kGlibcAllocator = false;
#endif

constexpr std::size_t kReserved = 4 * 1024 * 1024;
constexpr std::size_t kBlockBytes = 64 * 1024;

long pageFaultsOfThisThread() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// Takes `bytes` in blocks and writes each; returns the page faults that took, with the blocks.
long faultsTakingAndWriting(std::size_t bytes, std::vector<std::unique_ptr<char[]>>& blocks) {
    const long before = pageFaultsOfThisThread();
    for (std::size_t taken = 0; taken < bytes; taken += kBlockBytes) {
        blocks.emplace_back(new char[kBlockBytes]);
        std::memset(blocks.back().get(), 1, kBlockBytes);
    }
    return pageFaultsOfThisThread() - before;
}

} // namespace

// Needs glibc's own thresholds for mapping a block (ctest runs each test in a process of its
// own; MemoryReleaseTest fixes them with mallopt).
TEST(HeapWarmup, WhatAWorkerTouchedTheOwnerTakesWithoutPageFaults) {
    if (!kGlibcAllocator) {
        GTEST_SKIP() << "only glibc's heap can be reserved";
    }
    const heap_warmup::Range range = heap_warmup::reserve(kReserved);
    ASSERT_GE(range.size() + 4096, kReserved);
    std::thread([range] { heap_warmup::touch(range); }).join();

    std::vector<std::unique_ptr<char[]>> blocks;
    const long warmed = faultsTakingAndWriting(kReserved * 3 / 4, blocks);
    // The same again past the range: the pages are fresh, one fault each.
    const long fresh = faultsTakingAndWriting(kReserved * 3 / 4, blocks);
    EXPECT_LT(warmed, 16) << "faults on warmed pages";
    EXPECT_GT(fresh, long(kReserved * 3 / 4 / 4096 / 2)) << "faults on fresh pages";
}

TEST(HeapWarmup, AnEmptyRangeIsLeftAlone) {
    heap_warmup::touch({});
    heap_warmup::touch({4096, 4096});
    EXPECT_EQ(heap_warmup::reserve(0).size(), 0u);
}
