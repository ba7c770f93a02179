/*
 * Fills a cache bounded to 1000 bytes and 8 files, and compares its own count with what lies in
 * its folder. Both store and pathOf matter to the order of dropping: looking a key up counts as
 * serving it. An empty path means that the key is not held or was not kept.
 */
#include "VariantCache.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Measured from the folder itself, so it can contradict the cache's own total.
qint64 bytesOnDisk(const QString& folder) {
    qint64 total = 0;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
        total += file.size();
    }
    return total;
}

} // namespace

TEST(VariantCache, StaysWithinItsBoundsAndDropsTheLeastRecentlyServedFirst) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("variants"));
    VariantCache cache(folder, 1000, 8);
    const QByteArray hundred(100, 'x');
    // Nine files of 100 bytes make 900, under the byte bound, so storing v8 drops a file for the
    // count alone: v1, the oldest not looked up since.
    for (int i = 0; i < 9; ++i) {
        ASSERT_FALSE(cache.store(QStringLiteral("v%1").arg(i), hundred).isEmpty());
        // v0 is served again and again, so it stays.
        EXPECT_FALSE(cache.pathOf(QStringLiteral("v0")).isEmpty());
    }
    EXPECT_EQ(cache.fileCount(), 8); // the file bound
    EXPECT_TRUE(cache.pathOf(QStringLiteral("v1")).isEmpty());
    // Now the bytes decide: v0 and the three newest make 100 + 3 * 300 = 1000, exactly the bound.
    for (int i = 9; i < 30; ++i) {
        cache.store(QStringLiteral("v%1").arg(i), QByteArray(300, 'y'));
        EXPECT_FALSE(cache.pathOf(QStringLiteral("v0")).isEmpty());
        EXPECT_LE(cache.bytes(), 1000);
        EXPECT_EQ(bytesOnDisk(folder), cache.bytes());
    }
    EXPECT_FALSE(cache.pathOf(QStringLiteral("v0")).isEmpty());
    EXPECT_FALSE(cache.pathOf(QStringLiteral("v29")).isEmpty());
    // More than the whole bound is not kept, and keeps what is there.
    EXPECT_TRUE(cache.store(QStringLiteral("too big"), QByteArray(1001, 'z')).isEmpty());
    EXPECT_FALSE(cache.pathOf(QStringLiteral("v29")).isEmpty());
    // A key is a client's text; the file stays inside the folder.
    const QString path = cache.store(QStringLiteral("../../escape"), hundred);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(folder).absoluteFilePath());
}

TEST(VariantCache, StartsEmpty) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("variants"));
    {
        VariantCache first(folder, 1000, 8);
        first.store(QStringLiteral("left over"), QByteArray(10, 'x'));
    }
    VariantCache second(folder, 1000, 8);
    // Checked before second is asked for anything.
    EXPECT_EQ(bytesOnDisk(folder), 0);
    EXPECT_TRUE(second.pathOf(QStringLiteral("left over")).isEmpty());
}
