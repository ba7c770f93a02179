// The client started again on the home it runs on, on a real window manager (openbox on a
// private X display): the running client's window comes back from the task bar and the new start
// ends; beside a running client that does not answer, the new start says so in a desktop
// notification (a recording service on a private session bus) and ends.
#include "PrivateDesktop.h"
#include "PrivateNotificationBus.h"
#include "TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using testing_support::waitFor;

namespace {

const QString kDesktopError = PrivateDesktop::start();               // before anything opens the display
const QString kBusError = PrivateNotificationBus::startSessionBus(); // before anything opens the bus

constexpr int kStartMs = 60'000; // a client's start on a busy machine

// The process's window mapped on the display (a minimised one is not), or "".
QString shownWindow(const QProcess& client) {
    QProcess search;
    search.start("xdotool", {"search", "--onlyvisible", "--pid", QString::number(client.processId())});
    search.waitForFinished();
    return QString::fromLatin1(search.readAllStandardOutput()).section('\n', 0, 0).trimmed();
}
bool shows(const QProcess& client) {
    return !shownWindow(client).isEmpty();
}

} // namespace

// On each phone, and whether the second start's session has the running client's runtime folder
// (XDG_RUNTIME_DIR) or another: the home finds the client.
TEST(ShellSecondStart, BringsTheRunningClientsWindowBackAndEnds) {
    if (!kDesktopError.isEmpty()) {
        GTEST_SKIP() << "no private desktop: " << kDesktopError.toStdString();
    }
    for (const char* device : {"x", "8"}) {
        for (const bool sameRuntime : {true, false}) {
            SCOPED_TRACE(std::string(device) +
                         (sameRuntime ? ", same runtime folder" : ", another runtime folder"));
            QTemporaryDir home, firstRuntime, secondRuntime;
            const QStringList arguments{"--home", home.path(), "--devices", "synthetic", "--device", device};
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("XDG_RUNTIME_DIR", firstRuntime.path());
            QProcess first;
            first.setProcessEnvironment(environment);
            first.start(LANXU_CLIENT_BINARY, arguments);
            ASSERT_TRUE(waitFor([&] { return shows(first); }, kStartMs));
            ASSERT_TRUE(PrivateDesktop::xdotool({"windowminimize", shownWindow(first)}));
            ASSERT_TRUE(waitFor([&] { return !shows(first); }));

            QProcess second;
            environment.insert("XDG_RUNTIME_DIR", sameRuntime ? firstRuntime.path() : secondRuntime.path());
            second.setProcessEnvironment(environment);
            second.start(LANXU_CLIENT_BINARY, arguments);
            ASSERT_TRUE(waitFor([&] { return second.state() == QProcess::NotRunning; }, kStartMs));
            EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();
            EXPECT_TRUE(waitFor([&] { return shows(first); }));
            EXPECT_EQ(first.state(), QProcess::Running);

            first.kill();
            first.waitForFinished();
        }
    }
}

TEST(ShellSecondStart, BesideARunningClientThatDoesNotAnswerSaysSoOnTheDesktopInSecondsAndEnds) {
    if (!kDesktopError.isEmpty()) {
        GTEST_SKIP() << "no private desktop: " << kDesktopError.toStdString();
    }
    if (!kBusError.isEmpty()) {
        GTEST_SKIP() << "no private session bus: " << kBusError.toStdString();
    }
    auto& notifications = PrivateNotificationBus::shared();
    ASSERT_TRUE(notifications.isUp()) << notifications.error().toStdString();
    notifications.clear();
    // Both as a person starts them, with the real devices, in a user folder of their own.
    QTemporaryDir user, home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", user.path());
    environment.insert("XDG_CONFIG_HOME", user.path() + "/.config");
    environment.insert("XDG_DATA_HOME", user.path() + "/.local/share");
    const QStringList arguments{"--home", home.path(), "--devices", "real"};
    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(LANXU_CLIENT_BINARY, arguments);
    ASSERT_TRUE(waitFor([&] { return shows(first); }, kStartMs));
    // It has run for a while and hangs: stopped, it holds its home and its socket.
    ASSERT_EQ(::kill(pid_t(first.processId()), SIGSTOP), 0);

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(LANXU_CLIENT_BINARY, arguments);
    ASSERT_TRUE(waitFor([&] { return second.state() == QProcess::NotRunning; }, kStartMs));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
    const QString said = QString::fromLocal8Bit(second.readAllStandardError());
    // Reached and asked, it was waited for only as long as a client that listens is given to
    // answer, not as long as one on its way up.
    EXPECT_TRUE(said.contains("the client on this home")) << said.toStdString();
    EXPECT_TRUE(said.contains("does not answer")) << said.toStdString();
    ASSERT_EQ(notifications.calls().size(), 1);
    EXPECT_EQ(notifications.calls().first().appName, "lanxu");
    EXPECT_EQ(notifications.calls().first().summary, QStringLiteral("澜序通没有响应"));
    EXPECT_EQ(notifications.calls().first().body, QStringLiteral("已打开的澜序通没有响应，请稍后再试"));

    ::kill(pid_t(first.processId()), SIGCONT);
    first.kill();
    first.waitForFinished();
}
