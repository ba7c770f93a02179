#include "MemoryRelease.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <future>
#include <malloc.h>
#include <memory>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerAllocator = true; // it keeps freed blocks in quarantine, not glibc's heaps
#else
constexpr bool kSanitizerAllocator = false;
#endif

// Resident memory tells what glibc's heaps keep only under glibc's allocator, and where /proc
// tells it.
class MemoryReleaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (kSanitizerAllocator) {
            GTEST_SKIP() << "the sanitizer's allocator, not glibc's, holds the blocks";
        }
        if (memory_release::residentKiB() == 0) {
            GTEST_SKIP() << "no /proc/self/status";
        }
    }
};

// Freed blocks each held below a live one: the allocator alone keeps their pages, as it does
// with a closed screen's pictures among what the rest of the program still holds.
TEST_F(MemoryReleaseTest, FreedBlocksBetweenLiveOnesGoBackToTheSystem) {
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

// Pictures decoded on a worker thread, each block followed by a small one (as a decoder leaves
// its bookkeeping), all freed while the worker lives on (as a pool's thread does): its heap must
// not keep their pages once freed memory is handed back, although the small blocks were freed
// last.
TEST_F(MemoryReleaseTest, PicturesFreedOnALiveWorkerGoBackToTheSystem) {
    constexpr int kPictures = 24;
    constexpr size_t kPictureBytes = 2560 * 1024;
    constexpr size_t kSmallBytes = 48;
    constexpr int kCachedSmall = 16; // fill the thread's cache of small blocks: the rest go to the heap
    // As after one decoded picture was freed: glibc raised its mapping threshold past a picture.
    mallopt(M_MMAP_THRESHOLD, int(kPictureBytes + kPictureBytes / 4));
    memory_release::limitKeptFreeMemory();
    const long long before = memory_release::residentKiB();
    std::promise<void> touched;
    std::promise<void> toFree;
    std::promise<void> freed;
    std::promise<void> measured;
    std::thread worker([&] {
        // Nothing else is allocated on the worker between the blocks: a block still in use would
        // keep the freed ones apart.
        std::vector<char*> cached(kCachedSmall);
        std::vector<char*> pictures(kPictures);
        std::vector<char*> smalls(kPictures);
        for (char*& block : cached) {
            block = static_cast<char*>(std::malloc(kSmallBytes));
        }
        for (int i = 0; i < kPictures; ++i) {
            pictures[i] = static_cast<char*>(std::malloc(kPictureBytes));
            std::memset(pictures[i], 1, kPictureBytes);
            smalls[i] = static_cast<char*>(std::malloc(kSmallBytes));
        }
        touched.set_value();
        toFree.get_future().wait();
        for (auto* blocks : {&cached, &pictures, &smalls}) {
            for (char* block : *blocks) {
                std::free(block);
            }
        }
        freed.set_value();
        // A thread's end frees its cache, which would tidy its heap on its own.
        measured.get_future().wait();
    });
    touched.get_future().wait();
    const long long grown = memory_release::residentKiB() - before;
    toFree.set_value();
    freed.get_future().wait();
    memory_release::returnFreedMemory();
    const long long kept = memory_release::residentKiB() - before;
    measured.set_value();
    worker.join();
    ASSERT_GT(grown, (long long)(kPictures * kPictureBytes / 1024 / 2)) << "the pictures were not touched";
    EXPECT_LT(kept, (long long)(kPictures * kPictureBytes / 1024 / 4)) << "KiB kept: " << kept;
}
