// The lock a client holds on its home: one holder at a time, taken over from one that ended, on a
// full disk as well (a small tmpfs), on a file system that takes no locks (FUSE), and a reason in
// words when it cannot be taken.
#include "ProcessLockFile.h"

#include "NoLockDisk.h"
#include "SmallDisk.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using testing_support::NoLockDisk;
using testing_support::SmallDisk;

namespace {

// A number no live process has: the note a client that died leaves behind.
constexpr qint64 kDeadHolder = 4'000'000;

bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

TEST(ProcessLockFile, OneHolderAtATimeAndTheNextTakesOverOnceItEnds) {
    QTemporaryDir home;
    const QString path = home.path() + "/lanxu.lock";
    auto first = std::make_unique<ProcessLockFile>(path);
    ASSERT_EQ(first->tryLock(), ProcessLockFile::Result::Taken);
    EXPECT_EQ(first->tryLock(), ProcessLockFile::Result::Taken) << "taken again while held";

    ProcessLockFile second(path);
    EXPECT_EQ(second.tryLock(), ProcessLockFile::Result::HeldElsewhere);
    EXPECT_EQ(second.holder(), QCoreApplication::applicationPid());
    EXPECT_FALSE(second.isLocked());

    first.reset();
    EXPECT_TRUE(QFile::exists(path)) << "the file stays for the next holder";
    EXPECT_EQ(second.tryLock(), ProcessLockFile::Result::Taken);
    EXPECT_TRUE(second.noteError().isEmpty()) << second.noteError().toStdString();
}

// A disk with no byte left: the lock is taken without room, whether a holder that died left its
// file or there is none yet; the file never names the dead holder, and what could not be written
// is said for what it is.
TEST(ProcessLockFile, ATakeOverOnAFullDiskNeedsNoRoom) {
    SmallDisk disk(1024 * 1024);
    if (!disk.error().isEmpty()) {
        GTEST_SKIP() << disk.error().toStdString();
    }
    const struct {
        const char* name;
        bool leftBehind;
    } cases[] = {{"left by a holder that died", true}, {"not made yet", false}};
    for (const auto& c : cases) {
        ASSERT_TRUE(QDir(disk.path()).mkdir(c.name));
        if (c.leftBehind) {
            ASSERT_TRUE(write(disk.path() + "/" + c.name + "/lanxu.lock",
                              QByteArray::number(kDeadHolder) + "\nlanxu\nhost\n"));
        }
    }
    ASSERT_TRUE(disk.fill());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = disk.path() + "/" + c.name + "/lanxu.lock";
        ProcessLockFile lock(path);
        ASSERT_EQ(lock.tryLock(), ProcessLockFile::Result::Taken) << lock.error().toStdString();
        EXPECT_NE(lock.holder(), kDeadHolder);
        if (!lock.noteError().isEmpty()) {
            EXPECT_TRUE(lock.diskFull());
            EXPECT_EQ(lock.noteError(), "the disk is full at " + path);
        }
        if (!c.leftBehind) {
            EXPECT_TRUE(lock.diskFull()) << "a new file's note finds no room";
        }
        ProcessLockFile other(path);
        EXPECT_EQ(other.tryLock(), ProcessLockFile::Result::HeldElsewhere);
    }
}

TEST(ProcessLockFile, ALockThatCannotBeTakenSaysWhy) {
    SmallDisk readOnly(1024 * 1024, true);
    if (!readOnly.error().isEmpty()) {
        GTEST_SKIP() << readOnly.error().toStdString();
    }
    QTemporaryDir elsewhere;
    const struct {
        QString path;
        QString reason;
    } cases[] = {
        {readOnly.path() + "/lanxu.lock", readOnly.path() + "/lanxu.lock is on a read-only file system"},
        {elsewhere.path() + "/gone/lanxu.lock",
         "cannot write " + elsewhere.path() + "/gone/lanxu.lock: No such file or directory"},
    };
    for (const auto& c : cases) {
        ProcessLockFile lock(c.path);
        EXPECT_EQ(lock.tryLock(), ProcessLockFile::Result::Failed);
        EXPECT_EQ(lock.error(), c.reason);
        EXPECT_FALSE(lock.diskFull());
    }
}

// Where flock() is refused for want of a lock service, the holder's note holds the file: one
// holder at a time still, and the next takes over once the first has gone.
TEST(ProcessLockFile, WhereTheFileSystemTakesNoLocksTheNoteHoldsTheFile) {
    NoLockDisk disk;
    if (!disk.error().isEmpty()) {
        GTEST_SKIP() << disk.error().toStdString();
    }
    const QString path = disk.path() + "/lanxu.lock";
    auto first = std::make_unique<ProcessLockFile>(path);
    ASSERT_EQ(first->tryLock(), ProcessLockFile::Result::Taken) << first->error().toStdString();
    EXPECT_TRUE(first->heldByNote());
    EXPECT_EQ(first->lockRefusal(), "No locks available");
    EXPECT_TRUE(first->noteError().isEmpty()) << first->noteError().toStdString();

    ProcessLockFile second(path);
    EXPECT_EQ(second.tryLock(), ProcessLockFile::Result::HeldElsewhere);
    EXPECT_EQ(second.holder(), QCoreApplication::applicationPid());

    first.reset();
    EXPECT_EQ(second.tryLock(), ProcessLockFile::Result::Taken) << second.error().toStdString();
    EXPECT_TRUE(second.heldByNote());
}

// What a start finds in the file where there is no lock: a note of a process that still runs keeps
// it out, one of a process gone (or of a number another process, or program, took since) does
// not; a note of another host cannot be checked and keeps it out; so does a start taking the file
// that moment, unless it has been at it far too long to be alive.
TEST(ProcessLockFile, WithoutLocksANoteKeepsAStartOutOnlyWhileItsProcessMayRun) {
    NoLockDisk disk;
    if (!disk.error().isEmpty()) {
        GTEST_SKIP() << disk.error().toStdString();
    }
    QProcess running;
    running.start("sleep", {"60"});
    ASSERT_TRUE(running.waitForStarted());
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const QByteArray live = QByteArray::number(running.processId());
    const QDateTime longAgo = QDateTime::currentDateTime().addSecs(-60);
    const struct {
        const char* name;
        QByteArray note;
        bool taking; // a start's guard is there
        QDateTime takingSince;
        ProcessLockFile::Result result;
    } cases[] = {
        {"a process that runs",
         live + "\nsleep\n" + host + "\n",
         false,
         {},
         ProcessLockFile::Result::HeldElsewhere},
        {"a holder that died",
         QByteArray::number(kDeadHolder) + "\nlanxu\n" + host + "\n",
         false,
         {},
         ProcessLockFile::Result::Taken},
        {"a number another process took since",
         live + "\nlanxu\n" + host + "\nstarted 0 1\n",
         false,
         {},
         ProcessLockFile::Result::Taken},
        {"a number another program took since, noted without the start",
         live + "\nlanxu\n" + host + "\n",
         false,
         {},
         ProcessLockFile::Result::Taken},
        {"another host",
         QByteArray::number(kDeadHolder) + "\nlanxu\nelsewhere.example\n",
         false,
         {},
         ProcessLockFile::Result::HeldElsewhere},
        {"no holder", "", false, {}, ProcessLockFile::Result::Taken},
        {"not a note", "lanxu\n", false, {}, ProcessLockFile::Result::Taken},
        {"a start taking it now", "", true, QDateTime::currentDateTime(),
         ProcessLockFile::Result::HeldElsewhere},
        {"a start that died taking it", "", true, longAgo, ProcessLockFile::Result::Taken},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = disk.path() + "/" + c.name + ".lock";
        ASSERT_TRUE(write(path, c.note));
        if (c.taking) {
            QFile guard(path + ".taking");
            ASSERT_TRUE(guard.open(QIODevice::WriteOnly));
            ASSERT_TRUE(guard.setFileTime(c.takingSince, QFileDevice::FileModificationTime));
        }
        ProcessLockFile lock(path);
        EXPECT_EQ(lock.tryLock(), c.result) << lock.error().toStdString();
        if (c.result == ProcessLockFile::Result::Taken) {
            EXPECT_EQ(lock.holder(), QCoreApplication::applicationPid());
            EXPECT_FALSE(QFile::exists(path + ".taking")) << "the guard goes once the note is written";
        }
    }
    running.kill();
    running.waitForFinished();
}
