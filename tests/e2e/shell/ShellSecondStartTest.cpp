// The client started again on the home it runs on, on a real window manager (openbox on a
// private X display): the running client's window comes back from the task bar and the new start
// ends.
#include "PrivateDesktop.h"
#include "TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testing_support::waitFor;

namespace {

const QString kDesktopError = PrivateDesktop::start(); // before anything opens the display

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

TEST(ShellSecondStart, BringsTheRunningClientsWindowBackAndEnds) {
    if (!kDesktopError.isEmpty()) {
        GTEST_SKIP() << "no private desktop: " << kDesktopError.toStdString();
    }
    QTemporaryDir home;
    const QStringList arguments{"--home", home.path(), "--devices", "synthetic"};
    QProcess first;
    first.start(LANXU_CLIENT_BINARY, arguments);
    ASSERT_TRUE(waitFor([&] { return shows(first); }, kStartMs));
    ASSERT_TRUE(PrivateDesktop::xdotool({"windowminimize", shownWindow(first)}));
    ASSERT_TRUE(waitFor([&] { return !shows(first); }));

    QProcess second;
    second.start(LANXU_CLIENT_BINARY, arguments);
    ASSERT_TRUE(waitFor([&] { return second.state() == QProcess::NotRunning; }, kStartMs));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();
    EXPECT_TRUE(waitFor([&] { return shows(first); }));
    EXPECT_EQ(first.state(), QProcess::Running);

    first.kill();
    first.waitForFinished();
}
