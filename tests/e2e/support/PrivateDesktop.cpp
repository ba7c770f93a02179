#include "PrivateDesktop.h"

#include "TestSupport.h"

#include <QApplication>
#include <QByteArray>
#include <QEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Function statics: start() runs from other files' static initialisers.
std::vector<pid_t>& children() {
    static std::vector<pid_t> pids;
    return pids;
}

// Ends the servers this process started, by their ids, the window manager first.
void stopChildren() {
    for (auto it = children().rbegin(); it != children().rend(); ++it) {
        ::kill(*it, SIGTERM);
        ::waitpid(*it, nullptr, 0);
    }
    children().clear();
}

// Starts the program with the arguments; it gets SIGTERM when this process dies. Open
// descriptors stay open in it (Xvfb writes its display number into one).
pid_t spawn(const std::vector<std::string>& arguments) {
    const pid_t pid = ::fork();
    if (pid != 0) {
        return pid;
    }
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int devNull = ::open("/dev/null", O_RDWR);
    ::dup2(devNull, STDIN_FILENO);
    ::dup2(devNull, STDOUT_FILENO);
    ::dup2(devNull, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

bool windowManagerRuns() {
    FILE* out = ::popen("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null", "r");
    if (!out) {
        return false;
    }
    char buffer[256] = {};
    const bool found =
        std::fgets(buffer, sizeof buffer, out) && std::string(buffer).find("window id") != std::string::npos;
    ::pclose(out);
    return found;
}

// Whether a mouse event of the type has reached one of the application's widgets.
class MouseEventSeen : public QObject {
public:
    explicit MouseEventSeen(QEvent::Type type) : m_type(type) { qApp->installEventFilter(this); }
    ~MouseEventSeen() override { qApp->removeEventFilter(this); }
    [[nodiscard]] bool seen() const { return m_seen; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == m_type && watched->isWidgetType()) {
            m_seen = true;
        }
        return false;
    }

private:
    QEvent::Type m_type;
    bool m_seen = false;
};

QStringList moveTo(QWidget* widget, QPoint at) {
    const QPoint inWindow = widget->mapTo(widget->window(), at);
    return {QStringLiteral("mousemove"),
            QStringLiteral("--window"),
            QString::number(widget->window()->winId()),
            QStringLiteral("--sync"),
            QString::number(inWindow.x()),
            QString::number(inWindow.y())};
}

// Runs the hand's moves, then lets the application take the event that ends them and what it
// posted.
bool handle(const QStringList& moves, QEvent::Type last) {
    const MouseEventSeen ending(last);
    if (!PrivateDesktop::xdotool(moves) || !testing_support::waitFor([&] { return ending.seen(); })) {
        return false;
    }
    testing_support::processEvents();
    return true;
}

} // namespace

QString PrivateDesktop::start() {
    QStringList missing;
    for (const char* program : {"Xvfb", "openbox", "xprop", "xdotool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
            missing << QString::fromLatin1(program);
        }
    }
    if (!missing.isEmpty()) {
        return QStringLiteral("%1 not installed (scripts/install-deps installs them)")
            .arg(missing.join(", "));
    }
    int pipe[2];
    if (::pipe(pipe) != 0) {
        return QStringLiteral("no pipe for Xvfb");
    }
    // -displayfd: Xvfb picks a free display and writes its number once it accepts clients.
    const pid_t xvfb = spawn(
        {"Xvfb", "-displayfd", std::to_string(pipe[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    ::close(pipe[1]);
    if (xvfb < 0) {
        ::close(pipe[0]);
        return QStringLiteral("Xvfb could not be run");
    }
    children().push_back(xvfb);
    std::atexit(stopChildren);
    QByteArray number;
    char c = 0;
    while (::read(pipe[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    ::close(pipe[0]);
    if (number.isEmpty()) {
        return QStringLiteral("Xvfb did not start (scripts/install-deps installs xvfb)");
    }
    qputenv("DISPLAY", ":" + number);
    // As long as any other wait of a test: a machine busy with other test programs starts it
    // slowly, and in CI a desktop that did not start fails the run.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(testing_support::kPatienceMs);
    // Now and again, with many test programs starting theirs at once, openbox ends before it has
    // taken the display; another one then does.
    constexpr int kOpenboxTries = 3;
    for (int tries = 1; !windowManagerRuns(); ++tries) {
        const pid_t openbox = spawn({"openbox", "--sm-disable"});
        if (openbox < 0) {
            return QStringLiteral("openbox could not be run");
        }
        children().push_back(openbox);
        while (!windowManagerRuns()) {
            if (::waitpid(openbox, nullptr, WNOHANG) == openbox) {
                children().pop_back(); // gone and reaped: its id is no longer ours to end
                if (tries == kOpenboxTries) {
                    return QStringLiteral("openbox ended before it took the display, %1 times").arg(tries);
                }
                break;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                return QStringLiteral("openbox did not take the display within %1 s")
                    .arg(testing_support::kPatienceMs / 1000);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    return {};
}

bool PrivateDesktop::xdotool(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

bool PrivateDesktop::click(QWidget* widget, QPoint at) {
    return handle(moveTo(widget, at) << QStringLiteral("click") << QStringLiteral("1"),
                  QEvent::MouseButtonRelease);
}

bool PrivateDesktop::drag(QWidget* widget, QPoint from, QPoint to, const std::function<void()>& whileHeld,
                          const std::function<void()>& betweenMoves) {
    if (!handle(moveTo(widget, from) << QStringLiteral("mousedown") << QStringLiteral("1"),
                QEvent::MouseButtonPress)) {
        return false;
    }
    if (whileHeld) {
        whileHeld();
    }
    constexpr int kSteps = 8;
    // The hand moves over the window: the widget may move with what it drags.
    QWidget* window = widget->window();
    const QPoint start = widget->mapTo(window, from);
    const QPoint end = widget->mapTo(window, to);
    QStringList moves;
    for (int step = 1; step <= kSteps; ++step) {
        moves << moveTo(window, start + (end - start) * step / kSteps);
        if (betweenMoves) {
            if (!handle(std::exchange(moves, {}), QEvent::MouseMove)) {
                return false;
            }
            betweenMoves();
        }
    }
    return handle(moves << QStringLiteral("mouseup") << QStringLiteral("1"), QEvent::MouseButtonRelease);
}

bool PrivateDesktop::type(const QString& text) {
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}
