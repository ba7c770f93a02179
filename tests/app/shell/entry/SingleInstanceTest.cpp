// One client per home: real client processes on temporary homes, and the first client's socket
// against peers that misbehave.
#include "SingleInstance.h"

#include "Clock.h"
#include "LockHolderNote.h"
#include "NoLockDisk.h"
#include "ServerHarness.h"
#include "SmallDisk.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

using testing_support::NoLockDisk;
using testing_support::processEvents;
using testing_support::waitFor;

namespace {

constexpr int kStartMs = 60'000; // a client's start on a busy machine

// A client on the home, offscreen, rewriting a picture of its window once it runs.
class Client {
public:
    explicit Client(const QString& home, const QString& shot = {}, const QStringList& more = {}) {
        QStringList arguments{"--offscreen", "--home", home};
        if (!shot.isEmpty()) {
            arguments << "--screenshot" << shot;
        }
        m_process.start(LANXU_CLIENT_BINARY, arguments + more);
    }
    ~Client() {
        m_process.kill();
        m_process.waitForFinished();
    }
    QProcess& process() { return m_process; }
    bool finished(int timeoutMs = kStartMs) {
        return waitFor([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
    }

private:
    QProcess m_process;
};

bool runs(const QString& shot) {
    return waitFor([&] { return QFileInfo(shot).size() > 0; }, kStartMs);
}

// A platform server off the home for a client on a file system that refuses every lock: the one
// the client starts in itself keeps its data in the home, and that needs record locks.
QStringList serverOffTheHome(testing_support::ServerHarness& server) {
    return {"--server", server.baseUrl().toString()};
}

// The holder the home's lock file names, if any.
std::optional<LockHolderNote> noteIn(const QString& home) {
    QFile lock(home + "/lanxu.lock");
    return lock.open(QIODevice::ReadOnly) ? LockHolderNote::parse(lock.read(LockHolderNote::kMaxText))
                                          : std::nullopt;
}

} // namespace

TEST(SingleInstance, ASecondClientOnAHomeHandsOverAndEndsWhileAnotherHomeRunsItsOwn) {
    QTemporaryDir home, otherHome;
    Client first(home.path(), home.path() + "/first.png");
    ASSERT_TRUE(runs(home.path() + "/first.png"));

    Client second(home.path());
    ASSERT_TRUE(second.finished());
    EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process().exitCode(), 0) << second.process().readAllStandardError().constData();
    EXPECT_EQ(first.process().state(), QProcess::Running);

    Client other(otherHome.path(), otherHome.path() + "/other.png");
    EXPECT_TRUE(runs(otherHome.path() + "/other.png"));
    EXPECT_EQ(first.process().state(), QProcess::Running);
}

TEST(SingleInstance, TheLockOfAKilledClientDoesNotKeepTheNextOut) {
    QTemporaryDir home;
    const QString shot = home.path() + "/window.png";
    {
        Client killed(home.path(), shot);
        ASSERT_TRUE(runs(shot));
    } // killed outright: its lock file and its socket stay behind
    ASSERT_TRUE(QFileInfo::exists(home.path() + "/lanxu.lock"));
    ASSERT_TRUE(QFile::remove(shot));

    Client next(home.path(), shot);
    EXPECT_TRUE(runs(shot)) << next.process().readAllStandardError().constData();
    EXPECT_EQ(next.process().state(), QProcess::Running);
}

// The disk of the home filled up after a client on it was killed: the next start takes the home
// over all the same, runs on what it holds and says why nothing new can be kept.
TEST(SingleInstance, AClientStartsOnAFullHomeThatAKilledClientLeftAndSaysTheDiskIsFull) {
    testing_support::SmallDisk disk(32 * 1024 * 1024);
    if (!disk.error().isEmpty()) {
        GTEST_SKIP() << disk.error().toStdString();
    }
    QTemporaryDir pictures; // off the small disk: the pictures need room it has not
    const QString home = disk.path() + "/home";
    const QString shot = pictures.path() + "/window.png";
    {
        Client killed(home, shot);
        ASSERT_TRUE(runs(shot)) << killed.process().readAllStandardError().constData();
    }
    ASSERT_TRUE(QFile::remove(shot));
    ASSERT_TRUE(disk.fill());

    Client next(home, shot);
    EXPECT_TRUE(runs(shot)) << next.process().readAllStandardError().constData();
    EXPECT_EQ(next.process().state(), QProcess::Running);
    const QString said = QString::fromLocal8Bit(next.process().readAllStandardError());
    EXPECT_TRUE(said.contains("lanxu: the disk is full at " + home)) << said.toStdString();
    EXPECT_FALSE(said.contains("in use")) << said.toStdString();
}

// A home on a file system that refuses the lock ("No locks available", as a network mount without
// its lock service), record locks as well or not: the client starts all the same and says what
// holding the home by its note cannot promise; a second start is still kept out and hands over,
// and a start after a kill takes the home over.
TEST(SingleInstance, AHomeWhoseFileSystemTakesNoLocksStartsAndSaysWhatItCannotPromise) {
    for (const auto refuses : {NoLockDisk::Refuses::Flock, NoLockDisk::Refuses::EveryLock}) {
        SCOPED_TRACE(refuses == NoLockDisk::Refuses::Flock ? "flock refused" : "every lock refused");
        NoLockDisk disk(refuses);
        if (!disk.error().isEmpty()) {
            GTEST_SKIP() << disk.error().toStdString();
        }
        QTemporaryDir pictures; // off the FUSE disk, which needs not serve them
        const QString home = disk.path() + "/home";
        const QString shot = pictures.path() + "/window.png";
        testing_support::ServerHarness server;
        const QStringList more =
            refuses == NoLockDisk::Refuses::EveryLock ? serverOffTheHome(server) : QStringList();
        {
            Client first(home, shot, more);
            ASSERT_TRUE(runs(shot)) << first.process().readAllStandardError().constData();
            const QString said = QString::fromLocal8Bit(first.process().readAllStandardError());
            EXPECT_TRUE(said.contains("lanxu: " + home + "/lanxu.lock takes no locks (No locks available): "))
                << said.toStdString();

            Client second(home, {}, more);
            ASSERT_TRUE(second.finished());
            EXPECT_EQ(second.process().exitCode(), 0) << second.process().readAllStandardError().constData();
            EXPECT_EQ(first.process().state(), QProcess::Running);
        } // killed outright: its note stays behind
        ASSERT_TRUE(QFile::remove(shot));

        Client next(home, shot, more);
        EXPECT_TRUE(runs(shot)) << next.process().readAllStandardError().constData();
        EXPECT_EQ(next.process().state(), QProcess::Running);
    }
}

// A home on a file system that refuses every lock, with the window's pictures and a platform
// server off it.
class HomeWithoutLocks : public ::testing::Test {
protected:
    void SetUp() override {
        if (!disk.error().isEmpty()) {
            GTEST_SKIP() << disk.error().toStdString();
        }
    }
    std::unique_ptr<Client> start() { return std::make_unique<Client>(home, shot, serverOffTheHome(server)); }

    NoLockDisk disk{NoLockDisk::Refuses::EveryLock};
    QTemporaryDir pictures;
    const QString home = disk.path() + "/home";
    const QString shot = pictures.path() + "/window.png";
    testing_support::ServerHarness server;
};

// There the note alone holds the home. A client that a signal ends (a desktop session's end, a
// terminal's interrupt) takes its note with it, or another machine that shares the home could
// never tell it has gone.
TEST_F(HomeWithoutLocks, AClientThatASignalEndsLeavesNoNote) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        QFile::remove(shot);
        const auto client = start();
        ASSERT_TRUE(runs(shot)) << client->process().readAllStandardError().constData();
        const auto noted = noteIn(home);
        ASSERT_TRUE(noted.has_value());
        ASSERT_EQ(noted->pid, client->process().processId());

        ::kill(pid_t(client->process().processId()), signal);
        ASSERT_TRUE(client->finished());
        EXPECT_EQ(client->process().exitStatus(), QProcess::CrashExit) << "ended by the signal, as before";
        EXPECT_FALSE(noteIn(home).has_value());
    }
}

// A note without its start line (an earlier version's) names its holder by number alone, which
// the system gives out again: one whose number another program runs under keeps no start out.
TEST_F(HomeWithoutLocks, ANoteWhoseNumberAnotherProgramTookKeepsNoStartOut) {
    QProcess other;
    other.start("sleep", {"600"});
    ASSERT_TRUE(other.waitForStarted());
    ASSERT_TRUE(QDir().mkpath(home));
    QFile lock(home + "/lanxu.lock");
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write(QByteArray::number(other.processId()) + "\nlanxu\n" + QSysInfo::machineHostName().toUtf8() +
               "\n");
    lock.close();

    const auto client = start();
    EXPECT_TRUE(runs(shot)) << client->process().readAllStandardError().constData();
    const auto noted = noteIn(home);
    ASSERT_TRUE(noted.has_value());
    EXPECT_EQ(noted->pid, client->process().processId());
    other.kill();
    other.waitForFinished();
}

class FirstClient : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(first.claim({}), SingleInstance::Claim::First);
        // It listens once it handles events.
        ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(SingleInstance::socketPath(home.path())); }));
    }
    // A peer on the first client's socket.
    std::unique_ptr<QLocalSocket> peer() {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(SingleInstance::socketPath(home.path()));
        EXPECT_TRUE(socket->waitForConnected(kPatienceMs));
        return socket;
    }
    static bool closed(QLocalSocket& socket) {
        return waitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; });
    }

    QTemporaryDir home;
    SingleInstance first{home.path()};
    QSignalSpy starts{&first, &SingleInstance::anotherStart};
};

TEST_F(FirstClient, ASecondStartOfTheProgramHandsItsArgumentsOver) {
    QProcess second;
    second.start(LANXU_CLIENT_BINARY, {"--offscreen", "--home", home.path(), "--device", "8"});
    ASSERT_TRUE(waitFor([&] { return second.state() == QProcess::NotRunning; }, kStartMs));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(starts.first().first().toStringList(),
              QStringList({"--offscreen", "--home", home.path(), "--device", "8"}));
}

TEST_F(FirstClient, APeerThatSendsTooMuchOrNotAListIsCutOff) {
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"a line longer than the limit", QByteArray(SingleInstance::kMaxMessage + 10, 'a') + '\n'},
        {"not JSON", "hello\n"},
        {"not a list of texts", "[\"--home\", 1]\n"},
        {"a list far too long", SingleInstance::message(QStringList(300, "x"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto socket = peer();
        socket->write(c.bytes);
        EXPECT_TRUE(closed(*socket));
        EXPECT_FALSE(socket->readAll().contains("raised"));
    }
    EXPECT_TRUE(starts.isEmpty());
}

TEST_F(FirstClient, SilentPeersAreClosedInTimeAndGiveWayToAWorkingOne) {
    VirtualTimeScope time;
    std::vector<std::unique_ptr<QLocalSocket>> silent;
    for (int i = 0; i < SingleInstance::kMaxPeers; ++i) {
        silent.push_back(peer());
    }
    processEvents();
    // One more than the first keeps: the one silent the longest goes.
    auto working = peer();
    EXPECT_TRUE(closed(*silent.front()));
    working->write(SingleInstance::message({"--device", "8"}));
    ASSERT_TRUE(waitFor([&] { return working->canReadLine(); }));
    EXPECT_EQ(working->readLine(), "raised\n");
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(starts.first().first().toStringList(), QStringList({"--device", "8"}));

    processEvents();
    EXPECT_EQ(silent.back()->state(), QLocalSocket::ConnectedState);
    Clock::advance(SingleInstance::kReadSeconds);
    for (const auto& socket : silent) {
        EXPECT_TRUE(closed(*socket));
    }
}

// A client that holds the home and does not answer, the way a stopped or hung one does: this
// test's own, whose events are not handled while the second start waits. One that listens is up
// and is given a few seconds; so is one that has held the home for a minute and never listened.
TEST(SingleInstance, ASecondStartBesideAClientThatDoesNotAnswerEndsInSeconds) {
    const struct {
        const char* name;
        bool listens;
        qint64 lockedSecondsAgo;
    } cases[] = {
        {"listening since a moment ago", true, 0},
        {"locked a minute ago, never listening", false, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        SingleInstance first(home.path());
        ASSERT_EQ(first.claim({}), SingleInstance::Claim::First);
        if (c.listens) {
            ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(SingleInstance::socketPath(home.path())); }));
        }
        QFile lock(home.path() + "/lanxu.lock");
        ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
        ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addSecs(-c.lockedSecondsAgo),
                                     QFileDevice::FileModificationTime));
        lock.close();

        SingleInstance second(home.path());
        QElapsedTimer waited;
        waited.start();
        EXPECT_EQ(second.claim({"--device", "8"}), SingleInstance::Claim::NotAnswered);
        EXPECT_LT(waited.elapsed(), SingleInstance::kStartUpMs) << "the time a client on its way up is given";
        EXPECT_TRUE(second.error().contains(QStringLiteral("does not answer")))
            << second.error().toStdString();
        EXPECT_TRUE(second.error().contains(QString::number(QCoreApplication::applicationPid())));
    }
}
