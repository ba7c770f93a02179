#pragma once

#include <QSemaphore>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class QWidget;

namespace testing_support {

// Gives a test its own empty home folder (documents, tmp, settings), restored afterwards.
class TempHome {
public:
    // parent: the folder the home is made in (a small file system, say); the system's temporary
    // folder when empty.
    explicit TempHome(const QString& parent = QString());
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;
    [[nodiscard]] QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// How long a test waits for what it asserts before it gives up (real milliseconds). A wait ends as
// soon as its condition holds, so this bound is reached only by a test that fails; it is long
// because a busy machine may take that long for work that takes a moment on a quiet one.
inline constexpr int kPatienceMs = 30'000;
// The same for a run of the real office suite, which starts a whole program on a fresh profile:
// seconds on a quiet machine, minutes on one kept busy.
inline constexpr int kOfficePatienceMs = 300'000;
// The same for a web page: the engine starts its renderer processes on the first load, which a
// busy machine keeps waiting far longer than other work.
inline constexpr int kWebPagePatienceMs = 120'000;
// Runs the event loop until the predicate holds or the time (real milliseconds) runs out.
bool waitFor(const std::function<bool()>& predicate, int timeoutMs = kPatienceMs);
// The same under a VirtualTimeScope, with the test clock moving along at the real clock's pace:
// animations and timers run, and a download's stall watch (on the test clock too) is not
// tripped by a slow server that a faster clock would outrun.
bool waitForAtRealPace(const std::function<bool()>& predicate, int timeoutMs = kPatienceMs);
// The same for long work whose pace a busy machine sets (thousands of answers, say): it waits as
// long as `progress` keeps changing, and gives up only once it has stood still for stillMs.
bool waitWhileMoving(const std::function<bool()>& predicate, const std::function<qint64()>& progress,
                     int stillMs = kPatienceMs);
// Lets queued main-thread work run.
void processEvents(int times = 3);
// Writes the bytes to the file, making its folder; a test fails where it cannot.
void writeFile(const QString& path, const QByteArray& bytes);
// The file's bytes, or none when it cannot be read.
QByteArray readFile(const QString& path);

// A horizontal drag across the widget at y = 300, a step every 50 ms of virtual time, then a
// virtual second for what the release starts (an animation) to finish.
void swipe(QWidget* target, int fromX, int toX, int steps = 6);

// Keeps every thread of the global pool busy until release() or until it goes, so a test sees
// what the main thread does while the work it handed to a worker waits.
class HeldWorkers {
public:
    HeldWorkers();
    ~HeldWorkers() { release(); }
    HeldWorkers(const HeldWorkers&) = delete;
    HeldWorkers& operator=(const HeldWorkers&) = delete;
    void release();

private:
    // Shared with the held tasks: one may wake after this object is gone.
    struct Gate {
        QSemaphore started;
        QSemaphore release;
    };
    const int m_count;
    bool m_released = false;
    std::shared_ptr<Gate> m_gate = std::make_shared<Gate>();
};

// Captures the lines logged while it lives (every level), in the order they were written.
class CapturedLog {
public:
    CapturedLog();
    ~CapturedLog();
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;
    // Waits for what was logged so far to be written, then answers it.
    [[nodiscard]] QStringList lines() const;

private:
    class Sink;
    std::shared_ptr<Sink> m_sink;
};

// Captures what Qt logs at warning level or above while it lives (Qt's own warnings, which do not
// go through our log), passing it on as before.
class CapturedQtWarnings {
public:
    CapturedQtWarnings();
    ~CapturedQtWarnings();
    CapturedQtWarnings(const CapturedQtWarnings&) = delete;
    CapturedQtWarnings& operator=(const CapturedQtWarnings&) = delete;
    [[nodiscard]] QStringList lines() const;
};

// Saves a picture of the widget under the test output folder; returns the file path.
QString saveScreenshot(QWidget* widget, const QString& name);
// The folder for pictures and other artefacts of test runs.
QString testOutputDir();

} // namespace testing_support
