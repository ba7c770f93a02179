#include "MemoryRelease.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstring>
#include <malloc.h>
#include <memory>
#include <vector>

namespace {

// VmRSS of this process in KiB; 0 when /proc cannot tell.
qint64 residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return 0;
}

} // namespace

// Freed blocks each held below a live one: the allocator alone keeps their pages, as it does
// with a closed screen's pictures among what the rest of the program still holds.
TEST(MemoryReleaseTest, FreedBlocksBetweenLiveOnesGoBackToTheSystem) {
    if (residentKiB() == 0) {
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
    const qint64 kept = residentKiB();
    memory_release::returnFreedMemory();
    const qint64 released = kept - residentKiB();
    EXPECT_GT(released, qint64(kBlocks * kBlockBytes / 1024 / 2)) << "KiB handed back: " << released;
}
