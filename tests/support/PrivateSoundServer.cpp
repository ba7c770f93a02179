/*
 * Runs a pulseaudio child process in a temporary folder and points this process at it through
 * PULSE_SERVER. One shared instance owns the folder and the process. Starting waits for the
 * server's socket, sets the variable and picks the default source. Later changes and queries run
 * pactl, which inherits that variable, while stopping and killing signal the child directly. A
 * restart is possible only after a kill and reuses the same folder, so the address stays the same.
 */
#include "PrivateSoundServer.h"

#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <csignal>
#include <sys/prctl.h>

namespace testing_support {

namespace {

QString socketIn(const QTemporaryDir& dir) {
    return dir.path() + QStringLiteral("/native");
}

// Runs pactl with the arguments; false, with its words, when it fails.
bool runPactl(const QStringList& arguments, QString* reason) {
    // The reason may be null here, unlike in launch(), kill(), setStopped() and restart(), which
    // write to it unchecked when they fail.
    QProcess pactl;
    pactl.setProcessChannelMode(QProcess::MergedChannels);
    pactl.start(QStringLiteral("pactl"), arguments);
    // A pactl that cannot be started also makes waitForFinished() return false, so a missing
    // program, a timeout, a crash and a non-zero exit code all end here. The message joins pactl's
    // own output with errorString(), since a program that never ran has printed nothing.
    if (!pactl.waitForFinished(kPatienceMs) || pactl.exitStatus() != QProcess::NormalExit ||
        pactl.exitCode() != 0) {
        if (reason) {
            *reason = QStringLiteral("pactl %1 failed: %2")
                          .arg(arguments.join(QLatin1Char(' ')),
                               QString::fromLocal8Bit(pactl.readAll()) + pactl.errorString());
        }
        return false;
    }
    return true;
}

} // namespace

PrivateSoundServer& PrivateSoundServer::instance() {
    static PrivateSoundServer server;
    return server;
}

// The outcome is kept for the life of the process: after one failure the stored reason is handed
// out again without another attempt. The result stays true even after kill(), so this cannot bring
// a killed server back; restart() does that.
bool PrivateSoundServer::start(QString* reason) {
    static bool started = false;
    static QString failure;
    if (!started && failure.isEmpty()) {
        started = instance().launch(&failure);
    }
    if (!started && reason) {
        *reason = failure;
    }
    return started;
}

// The folder is static so that it exists until the program ends, and no server opens a socket in
// it.
void PrivateSoundServer::useNone() {
    static QTemporaryDir empty;
    qputenv("PULSE_SERVER", (QStringLiteral("unix:") + socketIn(empty)).toLocal8Bit());
}

bool PrivateSoundServer::launch(QString* reason) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (program.isEmpty()) {
        *reason = QStringLiteral("pulseaudio is not installed (scripts/install-deps installs it)");
        return false;
    }
    if (!m_dir.isValid()) {
        *reason = QStringLiteral("no temporary folder for the sound server");
        return false;
    }
    const QString socket = socketIn(m_dir);
    // On a restart this replaces the QProcess of the killed server.
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(program);
    // With -n the server skips its default script and loads just the modules listed here. Without
    // daemonizing it stays the direct child, so that the state, the process id and the signals
    // used elsewhere belong to the server itself. The negative idle time keeps it from exiting
    // while no client is connected.
    m_process->setArguments({
        QStringLiteral("-n"),
        QStringLiteral("--daemonize=no"),
        QStringLiteral("--exit-idle-time=-1"),
        QStringLiteral("--use-pid-file=no"),
        QStringLiteral("-L"),
        QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket),
        QStringLiteral("-L"),
        QStringLiteral("module-null-sink sink_name=out"),
        QStringLiteral("-L"),
        QStringLiteral("module-sine-source source_name=%1 rate=16000 frequency=%2")
            .arg(kDefaultSource)
            .arg(int(kSineHz)),
        QStringLiteral("-L"),
        QStringLiteral("module-sine-source source_name=%1 rate=16000 frequency=%2")
            .arg(kSecondSource)
            .arg(int(kSecondSineHz)),
    });
    // Its state and cookie stay in the temporary folder, never in the user's own.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name :
         {"HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"}) {
        environment.insert(QString::fromLatin1(name), m_dir.path());
    }
    // On a restart this process's own PULSE_SERVER is already set from the first launch, and the
    // server must not inherit it.
    environment.remove(QStringLiteral("PULSE_SERVER"));
    m_process->setProcessEnvironment(environment);
    const QString log = m_dir.path() + QStringLiteral("/pulseaudio.log");
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setStandardOutputFile(log);
    // This runs in the child before pulseaudio is executed. Linux sends the signal when the thread
    // that started the child ends, so the launch belongs on a thread that lasts as long as the
    // server is needed.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process->start();
    if (!m_process->waitForStarted(kPatienceMs)) {
        *reason = QStringLiteral("pulseaudio did not start: ") + m_process->errorString();
        return false;
    }
    // A started process does not yet accept connections; the socket's appearance is the sign that
    // it does. The loop ends early if the server exits first, and the tail of its log, at most 600
    // bytes, then goes into the reason.
    const QDeadlineTimer deadline(kPatienceMs);
    while (!QFileInfo::exists(socket)) {
        if (m_process->state() != QProcess::Running || deadline.hasExpired()) {
            QFile file(log);
            *reason = QStringLiteral("pulseaudio did not open its socket: ") +
                      (file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll().right(600))
                                                      : QString());
            return false;
        }
        // This is both the pause between two looks and what lets QProcess notice an exit without
        // an event loop; a server that dies cuts the 50 ms short.
        m_process->waitForFinished(50);
    }
    // Must come before the pactl call below, which finds the server through this variable.
    qputenv("PULSE_SERVER", (QStringLiteral("unix:") + socket).toLocal8Bit());
    // Two sources of one priority: the first is made the default, whatever the server picks.
    return setDefaultSource(kDefaultSource, reason);
}

bool PrivateSoundServer::setDefaultSource(const QString& name, QString* reason) {
    return runPactl({QStringLiteral("set-default-source"), name}, reason);
}

bool PrivateSoundServer::setSourceSuspended(const QString& name, bool suspended, QString* reason) {
    return runPactl(
        {QStringLiteral("suspend-source"), name, suspended ? QStringLiteral("1") : QStringLiteral("0")},
        reason);
}

// The channels stay separate, so that warnings on standard error are not taken for streams. An
// empty list means that pactl worked and found no stream.
std::optional<QStringList> PrivateSoundServer::outputStreams() {
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"),
                {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
    if (!pactl.waitForFinished(kPatienceMs) || pactl.exitStatus() != QProcess::NormalExit ||
        pactl.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromLocal8Bit(pactl.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool PrivateSoundServer::kill(QString* reason) {
    QProcess* process = instance().m_process.get();
    if (!process || process->state() == QProcess::NotRunning) {
        *reason = QStringLiteral("the sound server is not running");
        return false;
    }
    process->kill();
    // The wait also brings the state to NotRunning, which restart() demands.
    if (!process->waitForFinished(kPatienceMs)) {
        *reason = QStringLiteral("the sound server did not end");
        return false;
    }
    return true;
}

bool PrivateSoundServer::setStopped(bool stopped, QString* reason) {
    QProcess* process = instance().m_process.get();
    if (!process || process->state() == QProcess::NotRunning) {
        *reason = QStringLiteral("the sound server is not running");
        return false;
    }
    // The leading colons pick the system call over this class's own kill(). Success means the
    // signal was sent.
    if (::kill(pid_t(process->processId()), stopped ? SIGSTOP : SIGCONT) != 0) {
        *reason = QStringLiteral("the sound server could not be signalled");
        return false;
    }
    return true;
}

bool PrivateSoundServer::restart(QString* reason) {
    PrivateSoundServer& server = instance();
    if (!server.m_process || server.m_process->state() != QProcess::NotRunning) {
        *reason = QStringLiteral("the sound server was not killed");
        return false;
    }
    // The killed server left its socket behind; waiting for the socket must wait for the new one.
    QFile::remove(socketIn(server.m_dir));
    // Calls launch() directly because start() would do nothing once its flag is set.
    return server.launch(reason);
}

// A server held by SIGSTOP does not act on SIGTERM until it is continued, so it is ended by the
// SIGKILL after the first five seconds. The process must be gone before the members are destroyed
// and the temporary folder is removed with them.
PrivateSoundServer::~PrivateSoundServer() {
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
}

} // namespace testing_support
