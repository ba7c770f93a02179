#include "LockHolderNote.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSysInfo>

#include <cerrno>
#include <csignal>

namespace {

// Marks the line of the start, which QLockFile's fourth line (the machine's id) is not.
const QByteArray kStartedMark = QByteArrayLiteral("started ");
// Field 22 of /proc/PID/stat, counted from the field after the program's name.
constexpr int kStartTimeField = 22 - 3;

QByteArray readSmallFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(LockHolderNote::kMaxText) : QByteArray();
}

// "<boot id> <start time in clock ticks since boot>" of the process; empty when it is gone.
QByteArray startedOf(qint64 pid) {
    const QByteArray stat = readSmallFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // The program's name, in parentheses, may hold spaces and parentheses itself.
    const qsizetype nameEnd = stat.lastIndexOf(')');
    if (nameEnd < 0) {
        return {};
    }
    const QList<QByteArray> fields = stat.mid(nameEnd + 2).split(' ');
    if (fields.size() <= kStartTimeField) {
        return {};
    }
    static const QByteArray boot = readSmallFile(QStringLiteral("/proc/sys/kernel/random/boot_id")).trimmed();
    return boot + ' ' + fields.at(kStartTimeField);
}

// The file name of the program the process runs, as QLockFile reads it; empty when it cannot be
// seen (another user's process, on a system that hides them).
QString programOf(qint64 pid) {
    QString program = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid))).fileName();
    const QLatin1String replaced(" (deleted)"); // on disk while it runs
    if (program.endsWith(replaced)) {
        program.chop(replaced.size());
    }
    return program;
}

} // namespace

LockHolderNote LockHolderNote::ofThisProcess() {
    const qint64 pid = QCoreApplication::applicationPid();
    return LockHolderNote{pid, QCoreApplication::applicationName(), QSysInfo::machineHostName(),
                          startedOf(pid)};
}

std::optional<LockHolderNote> LockHolderNote::parse(const QByteArray& text) {
    const QList<QByteArray> lines = text.left(kMaxText).split('\n');
    if (lines.size() < 4) { // three lines, each ended
        return std::nullopt;
    }
    bool ok = false;
    const qint64 pid = lines.at(0).toLongLong(&ok);
    if (!ok || pid <= 0) {
        return std::nullopt;
    }
    LockHolderNote note{pid, QString::fromUtf8(lines.at(1)), QString::fromUtf8(lines.at(2)), {}};
    if (lines.at(3).startsWith(kStartedMark)) {
        note.started = lines.at(3).mid(kStartedMark.size());
    }
    return note;
}

QByteArray LockHolderNote::text() const {
    QByteArray text = QByteArray::number(pid) + '\n' + program.toUtf8() + '\n' + host.toUtf8() + '\n';
    if (!started.isEmpty()) {
        text += kStartedMark + started + '\n';
    }
    return text;
}

bool LockHolderNote::isOnThisHost() const {
    return host == QSysInfo::machineHostName();
}

bool LockHolderNote::isThisProcess() const {
    return isOnThisHost() && pid == QCoreApplication::applicationPid();
}

bool LockHolderNote::mayBeRunning() const {
    if (!isOnThisHost()) {
        return true;
    }
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) {
        return false;
    }
    if (started.isEmpty()) {
        // Its number alone, which the system gives out again, names the holder only while the
        // process runs the program the note names.
        const QString running = programOf(pid);
        return running.isEmpty() || running == program;
    }
    // A process that cannot be looked at (another user's, on a system that hides them) may be it.
    const QByteArray now = startedOf(pid);
    return now.isEmpty() || now == started;
}
