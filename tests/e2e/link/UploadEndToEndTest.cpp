/*
 * Uploads go through the shared RVUdpFileTaskManager to the harness's server, and what arrives is
 * compared with the source bytes, the stored file or the refusal text. SetUp points the manager at
 * that server and installs a session cookie, which has to happen before a test uploads. The
 * callbacks write into an UploadOutcome on the test's stack, and waitFor holds the test until
 * finished turns true, so the other fields are read only after that. The manager is shared by the
 * tests, so several of them end by checking that nothing is left pending.
 */
#include "Clock.h"
#include "ConfigApi.h"
#include "Dispatch.h"
#include "PlatformServer.h"
#include "RVUdpFileTaskManager.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "TestSupport.h"
#include "UploadAllowance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>

using namespace testing_support;

namespace {

// Filled in by the upload callbacks through a raw pointer, so it must outlive the task it was
// given to. A result of 0 matches none of the codes the tests expect (100, 102, 104), so an
// untouched outcome cannot pass for an answer.
struct UploadOutcome {
    bool finished = false;
    bool onMain = false;
    qint64 result = 0;
    QString taskId;
    std::optional<QStringList> urls;
    QList<double> percents;
};

class UploadEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        auto& manager = RVUdpFileTaskManager::shared();
        manager.setupWithProjectType(1, 0);
        manager.setupFileServerWithBaseUrl(harness.baseUrl());
        // The file server takes uploads from signed-in sessions only.
        ConfigApi::setCookie(QStringLiteral("session_id=") + harness.issueSession(10001));
    }
    // The cookie is set through a static call and would otherwise carry this test's session into
    // the next one.
    void TearDown() override { ConfigApi::setCookie(QString()); }

    // The generator is seeded with the size, so a given size yields the same bytes on every run,
    // while files of different sizes get different streams.
    QString writeFile(const QString& name, int size) {
        QByteArray bytes(size, Qt::Uninitialized);
        QRandomGenerator generator{quint32(size)};
        for (auto& byte : bytes) {
            byte = char(generator.bounded(256));
        }
        const QString path = QDir(home.path()).filePath(name);
        // Closed, and so flushed, when the function returns: the upload that follows reads the
        // complete file.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // The user id matches the session issued in SetUp. The returned id is empty when no task was
    // started; otherwise it is the one the completion callback reports and the one a cancel needs.
    std::optional<QString> upload(const QStringList& paths, UploadOutcome* outcome) {
        return RVUdpFileTaskManager::shared().uploadFileWithModuleType(
            0, paths, 10001,
            [outcome](const QString&, int, int, int, int, double percent) { outcome->percents << percent; },
            [outcome](qint64 result, const QString& taskId, const std::optional<QStringList>& urls,
                      const QString&) {
                outcome->finished = true;
                outcome->onMain = dispatch::isMainThread();
                outcome->result = result;
                outcome->taskId = taskId;
                outcome->urls = urls;
            });
    }

    // Only the path of the URL is kept, still percent-encoded, and the harness sends the request
    // to its own server whatever host the URL names.
    QByteArray download(const QString& url) {
        return harness.http("GET", QUrl(url).path(QUrl::FullyEncoded)).body;
    }

    // Members are destroyed in reverse order, so the temporary home is still there while the
    // harness shuts down.
    TempHome home;
    ServerHarness harness;
};

TEST_F(UploadEndToEnd, TwoFilesReportCappedProgressThenBothUrlsThatDownloadByteForByte) {
    // Different sizes mean different bytes, so two URLs returned in the wrong order would fail the
    // comparison below.
    const QStringList paths{writeFile(QStringLiteral("first.jpg"), 700 * 1024),
                            writeFile(QStringLiteral("second.bin"), 300 * 1024)};
    UploadOutcome outcome;
    const auto taskId = upload(paths, &outcome);
    ASSERT_TRUE(taskId.has_value());
    ASSERT_TRUE(waitFor([&] { return outcome.finished; }));

    EXPECT_TRUE(outcome.onMain);
    EXPECT_EQ(outcome.result, 100);
    EXPECT_EQ(outcome.taskId, *taskId);
    ASSERT_FALSE(outcome.percents.isEmpty());
    for (double percent : outcome.percents) {
        EXPECT_GE(percent, 0.0);
        // Progress stops short of 1.0 even when the last byte is sent: completion is told by the
        // finish callback alone.
        EXPECT_LE(percent, 0.99);
    }
    // Equal neighbours are allowed, a step back is not: 0.4, 0.4, 0.7 passes. Progress that
    // started again at 0 for the second file would fail.
    EXPECT_TRUE(std::is_sorted(outcome.percents.begin(), outcome.percents.end()));
    ASSERT_TRUE(outcome.urls.has_value());
    ASSERT_EQ(outcome.urls->size(), 2);
    for (int i = 0; i < 2; ++i) {
        QFile original(paths.at(i));
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        EXPECT_EQ(download(outcome.urls->at(i)), original.readAll()) << "file " << i;
    }
    EXPECT_EQ(RVUdpFileTaskManager::shared().pendingCount(), 0);
}

TEST_F(UploadEndToEnd, ForcedRetryLaterResultSucceedsWhenTriedAgainASecondLater) {
    VirtualTimeScope virtualTime;
    // Set before the first upload and never cleared, yet the second upload has to succeed: the
    // forced code is used up by one request.
    harness.post(QStringLiteral("fail"),
                 {{QStringLiteral("cmd"), QStringLiteral("upload")}, {QStringLiteral("code"), 102}});
    const QStringList paths{writeFile(QStringLiteral("voice.aac"), 4096)};

    // The send line's rule: a 102 is tried again one second later.
    UploadOutcome first;
    upload(paths, &first);
    ASSERT_TRUE(waitFor([&] { return first.finished; }));
    EXPECT_EQ(first.result, 102);

    UploadOutcome second;
    dispatch::mainAfter(1.0, [&] { upload(paths, &second); });
    // At 0.9 s the retry must not have started, so nothing is pending; the further 0.1 s reaches
    // the full second and sets it off.
    Clock::advance(0.9);
    EXPECT_EQ(RVUdpFileTaskManager::shared().pendingCount(), 0);
    Clock::advance(0.1);
    ASSERT_TRUE(waitFor([&] { return second.finished; }));
    EXPECT_EQ(second.result, 100);
    ASSERT_TRUE(second.urls.has_value());
    ASSERT_EQ(second.urls->size(), 1);
    EXPECT_EQ(download(second.urls->first()).size(), 4096);
}

TEST_F(UploadEndToEnd, BytesGoUpUnderAHashedNameKeepingTheExtension) {
    UploadOutcome outcome;
    RVUdpFileTaskManager::shared().uploadFileWithModuleType(
        0, std::optional<QByteArray>(QByteArrayLiteral("hello")), QStringLiteral("note.txt"), 10001, {},
        [&outcome](qint64 result, const QString&, const std::optional<QStringList>& urls, const QString&) {
            outcome.finished = true;
            outcome.result = result;
            outcome.urls = urls;
        });
    ASSERT_TRUE(waitFor([&] { return outcome.finished; }));
    // Stops the test on a failed upload, before the optional list is dereferenced.
    ASSERT_EQ(outcome.result, 100);
    ASSERT_EQ(outcome.urls->size(), 1);
    EXPECT_TRUE(outcome.urls->first().endsWith(QStringLiteral(".txt")));
    // The whole URL is searched, so the original name may not show up in a folder part either.
    EXPECT_FALSE(outcome.urls->first().contains(QStringLiteral("note")));
    EXPECT_EQ(download(outcome.urls->first()), QByteArrayLiteral("hello"));
}

// The process's peak resident memory in KiB since the last reset (VmHWM), after resetting it.
qint64 peakResidentKiB() {
    // Reading leaves the peak as it is; the reset is the separate call below. A result of -1 means
    // the figure could not be read.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            // For "VmHWM:   51200 kB", dropping six characters and trimming leaves "51200 kB",
            // whose first word becomes 51200.
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}

void resetPeakResident() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) {
        // On Linux, writing 5 here sets the recorded peak back to the current resident size.
        clear.write("5");
    }
}

// A large file goes up as a stream: what the upload holds of it at any moment is a small part,
// whatever its size, and its progress is told as it goes.
TEST_F(UploadEndToEnd, ALargeFileGoesUpAsAStreamWithItsProgress) {
    constexpr qint64 kSize = 256LL * 1024 * 1024;
    // A full copy would add 262144 KiB, well over this limit of 98304 KiB.
    constexpr qint64 kHeldKiB = 96 * 1024; // far below the file: a copy of it in memory shows
    const QString path = QDir(home.path()).filePath(QStringLiteral("备份.img"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(kSize)); // sparse: large on paper, nothing on disk
    }
    resetPeakResident();
    const qint64 before = peakResidentKiB();
    // Also catches the -1 of an unreadable status file, which would make the difference below
    // meaningless.
    ASSERT_GT(before, 0);
    UploadOutcome outcome;
    ASSERT_TRUE(upload({path}, &outcome).has_value());
    ASSERT_TRUE(waitFor([&] { return outcome.finished; }, 120'000));
    ASSERT_EQ(outcome.result, 100);
    // The server runs in this process too, so the growth measured covers both the sending and the
    // receiving side.
    EXPECT_LT(peakResidentKiB() - before, kHeldKiB);
    // Told on the way, not only at the end.
    EXPECT_TRUE(std::any_of(outcome.percents.begin(), outcome.percents.end(),
                            [](double percent) { return percent > 0 && percent < 0.5; }));
    EXPECT_TRUE(std::is_sorted(outcome.percents.begin(), outcome.percents.end()));
    ASSERT_TRUE(outcome.urls.has_value());
    ASSERT_EQ(outcome.urls->size(), 1);
    // The stored file is found by the last part of its URL and checked on disk, which avoids
    // downloading 256 MiB into memory.
    const QString stored =
        harness.server().context().filesDir + QLatin1Char('/') + QUrl(outcome.urls->first()).fileName();
    EXPECT_EQ(QFileInfo(stored).size(), kSize);
}

// A refused upload ends at once and says why, in the file server's words: also a file far larger
// than what the connection holds, which the server refuses before it has read it.
TEST_F(UploadEndToEnd, ARefusedUploadSaysWhyInTheServersWords) {
    // Another upload holds the user's whole store.
    const UploadAllowance::Limits limits;
    // Reserves the full default allowance for the same user. Nothing releases it, so it still
    // stands for both sizes in the loop.
    ASSERT_EQ(harness.server().context().uploads.begin(10001, limits.storedBytes, Clock::nowSeconds()),
              UploadAllowance::Verdict::Granted);
    for (const int size : {4096, 24 * 1024 * 1024}) {
        SCOPED_TRACE(size);
        QString error;
        UploadOutcome outcome;
        RVUdpFileTaskManager::shared().uploadFileWithModuleType(
            0, writeFile(QStringLiteral("report%1.pdf").arg(size), size), 10001, {},
            [&](qint64 result, const QString&, const std::optional<QStringList>&, const QString& said) {
                outcome.finished = true;
                outcome.result = result;
                error = said;
            });
        ASSERT_TRUE(waitFor([&] { return outcome.finished; }));
        EXPECT_EQ(outcome.result, 104) << "refused, not to be tried again";
        EXPECT_EQ(error, UploadAllowance::refusalText(UploadAllowance::Verdict::OverQuota));
        // The line above ties the reply to refusalText; this one pins the wording itself, so a
        // change to that function shows up too.
        EXPECT_EQ(error, QStringLiteral("存储空间已满，无法上传"));
    }
}

TEST_F(UploadEndToEnd, CancelledTaskNeverCompletes) {
    UploadOutcome outcome;
    const auto taskId = upload({writeFile(QStringLiteral("big.mp4"), 2 * 1024 * 1024)}, &outcome);
    ASSERT_TRUE(taskId.has_value());
    // No events are processed between starting and cancelling, so the test gives no completion a
    // chance to be delivered first.
    RVUdpFileTaskManager::shared().cancelUploadFileTaskWithGuid(*taskId);
    // A later task going through shows the transfer thread has moved past the cancelled one.
    UploadOutcome later;
    upload({writeFile(QStringLiteral("small.txt"), 16)}, &later);
    ASSERT_TRUE(waitFor([&] { return later.finished; }));
    // Runs what is still queued for the main thread, so a late completion would show in the check
    // below.
    processEvents();
    EXPECT_FALSE(outcome.finished);
    EXPECT_EQ(RVUdpFileTaskManager::shared().pendingCount(), 0);
}

} // namespace
