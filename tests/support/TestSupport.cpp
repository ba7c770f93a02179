/*
 * Helpers that give a test control over its surroundings: its home folder, the worker pool, time,
 * input, files and captured logs. The waits build on waitFor(), which polls a condition while
 * running the event loop, so they belong on the thread whose events must be delivered.
 * waitForAtRealPace() and swipe() also move the test clock. The capturing classes work for as long
 * as they live, and guard their lines with a mutex because messages can come from other threads.
 */
#include "TestSupport.h"

#include "AppConfig.h"
#include "Clock.h"
#include "Log.h"
#include "Paths.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QWidget>

#include <gtest/gtest.h>

#include <mutex>
#include <utility>

namespace testing_support {

TempHome::TempHome(const QString& parent)
    : m_dir(parent.isEmpty() ? QDir::tempPath() + QStringLiteral("/lanxu-home-XXXXXX")
                             : parent + QStringLiteral("/home-XXXXXX")) {
    Paths::setHome(m_dir.path());
    UserDefaults::resetStandard();
    AppConfig::reload();
}

TempHome::~TempHome() {
    UserDefaults::resetStandard();
    AppConfig::reload();
}

HeldWorkers::HeldWorkers() : m_count(QThreadPool::globalInstance()->maxThreadCount()) {
    for (int i = 0; i < m_count; ++i) {
        // Each task copies the shared pointer, so the semaphores outlive this object until the
        // last task has woken.
        QThreadPool::globalInstance()->start([gate = m_gate] {
            gate->started.release();
            gate->release.acquire();
        });
    }
    // Returns only once every task occupies a thread; work already running in the pool delays this
    // until it ends.
    m_gate->started.acquire(m_count);
}

void HeldWorkers::release() {
    // The destructor calls this too; the flag keeps a second call from adding permits.
    if (!std::exchange(m_released, true)) {
        m_gate->release.release(m_count);
    }
}

bool waitFor(const std::function<bool()>& predicate, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!predicate()) {
        if (deadline.hasExpired()) {
            // The condition may have come true since the loop's own check, so a success right at
            // the deadline still counts.
            return predicate();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

bool waitForAtRealPace(const std::function<bool()>& predicate, int timeoutMs) {
    QElapsedTimer real;
    real.start();
    qint64 advancedMs = 0;
    return waitFor(
        [&] {
            const qint64 now = real.elapsed();
            if (now > advancedMs) {
                // Only the time since the last poll is added: polls at 5 ms and 12 ms advance the
                // clock by 5 and then 7 ms. This precedes the check, so the predicate sees the
                // current time.
                Clock::advance(double(now - advancedMs) / 1000.0);
                advancedMs = now;
            }
            return predicate();
        },
        timeoutMs);
}

bool waitWhileMoving(const std::function<bool()>& predicate, const std::function<qint64()>& progress,
                     int stillMs) {
    // Starting one below the current progress makes the first pass certain. Each change of
    // progress ends the inner wait and opens a new one of stillMs; when a wait runs out with no
    // change, `before` equals progress() and the loop ends.
    for (qint64 before = progress() - 1; before != progress();) {
        before = progress();
        if (waitFor([&] { return predicate() || progress() != before; }, stillMs) && predicate()) {
            return true;
        }
    }
    return predicate();
}

void processEvents(int times) {
    for (int i = 0; i < times; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void swipe(QWidget* target, int fromX, int toX, int steps) {
    const int y = 300;
    QTest::mousePress(target, Qt::LeftButton, {}, QPoint(fromX, y));
    for (int i = 1; i <= steps; ++i) {
        Clock::advance(0.05);
        // Multiplying before dividing makes the last step land exactly on toX: from 300 to 60 in
        // six steps gives 260, 220, 180, 140, 100, 60.
        QTest::mouseMove(target, QPoint(fromX + (toX - fromX) * i / steps, y));
    }
    Clock::advance(0.05);
    QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(toX, y));
    Clock::advance(1.0);
}

QString testOutputDir() {
    QString dir = qEnvironmentVariable("LANXU_TEST_OUTPUT");
    if (dir.isEmpty()) {
        dir = QDir::tempPath() + QStringLiteral("/lanxu-test-output");
    }
    QDir().mkpath(dir);
    return dir;
}

QString saveScreenshot(QWidget* widget, const QString& name) {
    const QString path = testOutputDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    widget->grab().save(path);
    return path;
}

class CapturedLog::Sink : public Logger {
public:
    void logMessage(const LogMessage& message) override {
        std::lock_guard lock(m_mutex);
        m_lines << message.text;
    }
    QStringList lines() const {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    mutable std::mutex m_mutex; // guards m_lines
    QStringList m_lines;
};

CapturedLog::CapturedLog() : m_sink(std::make_shared<Sink>()) {
    Log::addLogger(m_sink);
}

CapturedLog::~CapturedLog() {
    // Flushed while the sink is still attached, so that pending messages reach it.
    Log::flush();
    Log::removeAllLoggers();
}

QStringList CapturedLog::lines() const {
    Log::flush();
    return m_sink->lines();
}

namespace {

std::mutex s_qtWarningsMutex; // guards s_qtWarnings and s_previousHandler
QStringList s_qtWarnings;
QtMessageHandler s_previousHandler = nullptr;

void captureQtWarning(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    QtMessageHandler previous = nullptr;
    {
        std::lock_guard lock(s_qtWarningsMutex);
        // The types are compared by name because their numeric values do not follow severity:
        // QtInfoMsg is the highest.
        if (type != QtDebugMsg && type != QtInfoMsg) {
            s_qtWarnings << text;
        }
        previous = s_previousHandler;
    }
    // Called with the mutex released, since a handler that came back for the same lock would
    // deadlock.
    if (previous) {
        previous(type, context, text);
    }
}

} // namespace

CapturedQtWarnings::CapturedQtWarnings() {
    // Held across the installation, so a message from another thread waits until the previous
    // handler is stored. The list and that handler are shared, so only one instance may live at a
    // time.
    std::lock_guard lock(s_qtWarningsMutex);
    s_qtWarnings.clear();
    s_previousHandler = qInstallMessageHandler(&captureQtWarning);
}

CapturedQtWarnings::~CapturedQtWarnings() {
    std::lock_guard lock(s_qtWarningsMutex);
    qInstallMessageHandler(s_previousHandler);
    s_previousHandler = nullptr;
}

QStringList CapturedQtWarnings::lines() const {
    std::lock_guard lock(s_qtWarningsMutex);
    return s_qtWarnings;
}

} // namespace testing_support
