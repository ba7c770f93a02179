// A bound child: its memory has a ceiling, and what a killed client left on an argument of ours
// is stopped with its group, while our own children and other programs are left alone.
#include "BoundChildProcess.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace testing_support;

namespace {

bool running(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

qint64 readPid(const QString& path) {
    qint64 pid = 0;
    waitFor([&] {
        pid = readFile(path).trimmed().toLongLong();
        return pid > 0;
    });
    return pid;
}

TEST(BoundChildProcess, EveryProcessOfTheChildHasTheMemoryCeiling) {
    QProcess process;
    BoundChildProcess::setUp(process, "/bin/sh", {"-c", "ulimit -v"}, 256ULL * 1024 * 1024);
    process.start();
    ASSERT_TRUE(process.waitForFinished(kPatienceMs));
    EXPECT_EQ(process.readAllStandardOutput().trimmed(), "262144"); // KiB
}

// The note says what the bound refused, and only that; beside another preloaded library there
// is none.
TEST(BoundChildProcess, AnAllocationTheBoundRefusesIsNoted) {
    QTemporaryDir dir;
    struct Case {
        const char* what;
        QString command;
        quint64 refused; // at least
    };
    const QList<Case> cases{
        {"more than the bound", "/bin/dd bs=200M count=1 if=/dev/zero of=/dev/null", 200ULL << 20},
        {"within the bound", "/bin/dd bs=16M count=1 if=/dev/zero of=/dev/null", 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const QString note = dir.filePath(test.what);
        QProcess process;
        EXPECT_TRUE(BoundChildProcess::setUp(process, "/bin/sh", {"-c", test.command}, 128ULL << 20, note));
        process.start();
        ASSERT_TRUE(process.waitForFinished(kPatienceMs));
        // (at least what was asked for: a program may ask for a little more than its buffer)
        EXPECT_GE(BoundChildProcess::refusedAllocation(note), test.refused);
        EXPECT_EQ(BoundChildProcess::refusedAllocation(note) > 0, test.refused > 0);
    }

    qputenv("LD_PRELOAD", "libother.so");
    QProcess beside;
    EXPECT_FALSE(BoundChildProcess::setUp(beside, "/bin/true", {}, 128ULL << 20, dir.filePath("beside")));
    qunsetenv("LD_PRELOAD");
}

TEST(BoundChildProcess, StraysOnOurArgumentGoWithTheirGroupOthersStay) {
    QTemporaryDir dir;
    const QByteArray ours = "-env:UserInstallation=file://" + QFile::encodeName(dir.path()) + "/profile";
    const QByteArray theirs = ours + "-other";
    // Left by a client that is gone: not our descendants, each in a group of its own, each with a
    // child of its own that does not carry the argument.
    auto leave = [&](const QByteArray& argument, const QString& name) {
        const QString script =
            QStringLiteral("sleep 600 & echo $! > %1/%2-child; echo $$ > %1/%2; wait").arg(dir.path(), name);
        EXPECT_TRUE(QProcess::startDetached("/usr/bin/setsid", {"/bin/sh", "-c", script, "sh", argument}));
        return std::pair{readPid(dir.path() + "/" + name), readPid(dir.path() + "/" + name + "-child")};
    };
    const auto [stray, strayChild] = leave(ours, "stray");
    const auto [other, otherChild] = leave(theirs, "other");
    ASSERT_GT(stray, 0);
    ASSERT_GT(otherChild, 0);
    // Our own child on the same argument is not a stray.
    QProcess own;
    // (waiting on its input, so it leaves no child behind when killed)
    own.start("/bin/sh", {"-c", "read line", "sh", QString::fromUtf8(ours)});
    ASSERT_TRUE(own.waitForStarted());

    EXPECT_EQ(BoundChildProcess::stopStrays(ours), 1);
    EXPECT_TRUE(waitFor([&] { return !running(stray) && !running(strayChild); }));
    EXPECT_TRUE(running(other));
    EXPECT_TRUE(running(otherChild));
    EXPECT_EQ(own.state(), QProcess::Running);

    ::kill(pid_t(-other), SIGKILL);
    own.kill();
    own.waitForFinished();
}

} // namespace
