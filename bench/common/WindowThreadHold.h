#pragma once

// How long the window's thread is held: the longest wait between two turns of its event loop,
// the processor time it spent, and an event loop run that sleeps while nothing happens, so the
// waiting itself adds no processor time. For the first-use measures that run in fresh processes.

#include "EventLoopGaps.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <functional>
#include <optional>

// The calling thread's processor time so far.
inline double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Runs the event loop until done holds, sleeping while nothing happens (a loop that polls would
// count its own turns as the window thread's processor time); false after timeoutMs without it.
inline bool runUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    QTimer wake;
    wake.start(5);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Runs this program again with the arguments, in a fresh process that dies with the wait, and gives
// the words of the first line of its report that `isReport` accepts; nothing when the child failed,
// outlived `timeoutMs` or reported nothing.
inline std::optional<QList<QByteArray>>
reportOfAFreshProcess(const QStringList& arguments, int timeoutMs,
                      const std::function<bool(const QList<QByteArray>&)>& isReport) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(timeoutMs)) {
        child.kill();
        child.waitForFinished();
        return std::nullopt;
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        return std::nullopt;
    }
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (isReport(words)) {
            return words;
        }
    }
    return std::nullopt;
}
