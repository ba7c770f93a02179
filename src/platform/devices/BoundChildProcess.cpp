/*
 * Runs a program under a guarding shell in a process group of its own, so that the program and
 * what it starts can be killed together, also when the client dies. setUp prepares a QProcess
 * before it is started, with an optional memory limit, and stop ends it. The other functions read
 * /proc or a note file to tell how much memory was used or refused, and to kill processes left
 * over from elsewhere that carry a given argument.
 */
#include "BoundChildProcess.h"

#include "ProgramModule.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The shell that holds the group: waiting in the background (a foreground command would defer
// the trap until it ended), and on a signal killing the group, itself included.
const QString kGuardScript = QStringLiteral("trap 'kill -9 0' HUP INT TERM\n\"$@\" &\nwait $!\n");
// Exit code of a child that finds its client already gone before the shell was started.
constexpr int kOrphanedExit = 125;
// These bounds keep the /proc walks finite and their reads small, even while processes come and
// go.
constexpr int kMaxProcessesBelow = 64;
constexpr int kMaxProcEntries = 4096;
constexpr qint64 kMaxCommandLine = 64 * 1024;
constexpr int kMaxAncestors = 32;
const QString kRefusalNoteVariable = QStringLiteral("LANXU_ALLOCATION_REFUSED_NOTE");

// The library that notes refused allocations, where it can be preloaded: the loader splits its
// list at spaces and colons.
QString refusalNoteLibrary() {
    // The first existing file decides. If its path holds a separator the result is empty, and
    // setUp goes on without noting.
    for (const QString& path : program_module::searchPaths(QStringLiteral("lanxu_allocation_note"))) {
        if (QFileInfo(path).isFile()) {
            return path.contains(QLatin1Char(' ')) || path.contains(QLatin1Char(':'))
                       ? QString()
                       : QFileInfo(path).absoluteFilePath();
        }
    }
    return {};
}

QList<qint64> childrenOf(qint64 pid) {
    QList<qint64> children;
    // The kernel lists children under the thread that started them, so each thread's list has to
    // be read.
    QDirIterator tasks(QStringLiteral("/proc/%1/task").arg(pid), QDir::Dirs | QDir::NoDotAndDotDot);
    while (tasks.hasNext()) {
        QFile file(tasks.next() + QStringLiteral("/children"));
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        // A list such as "12 34 " splits into 12, 34 and an empty piece; the last converts to 0
        // and is skipped.
        for (const QByteArray& child : file.read(4096).split(' ')) {
            if (const qint64 id = child.trimmed().toLongLong(); id > 0) {
                children.append(id);
            }
        }
    }
    return children;
}

// Peak address space in bytes, the same measure that RLIMIT_AS bounds; 0 when the process is gone.
// The kernel writes kB, so "VmPeak: 2048 kB" gives 2097152.
quint64 peakOf(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.read(8192).split('\n')) {
        if (line.startsWith("VmPeak:")) {
            return line.mid(7).trimmed().split(' ').value(0).toULongLong() * 1024;
        }
    }
    return 0;
}

qint64 parentOf(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray line = stat.read(4096);
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const qsizetype close = line.lastIndexOf(')');
    // For "42 (a b) S 7 ..." the text after the last parenthesis and its space is "S 7 ...", whose
    // second word is the parent, 7.
    return close < 0 ? 0 : line.mid(close + 2).split(' ').value(1).toLongLong();
}

bool isOwnDescendant(qint64 pid) {
    const qint64 self = ::getpid();
    // Climbs from parent to parent. An unreadable process gives 0, which ends the climb just as
    // reaching process 1 does.
    for (int level = 0; level < kMaxAncestors && pid > 1; ++level) {
        pid = parentOf(pid);
        if (pid == self) {
            return true;
        }
    }
    return false;
}

} // namespace

namespace BoundChildProcess {

bool setUp(QProcess& process, const QString& program, const QStringList& arguments, quint64 memoryLimit,
           const QString& refusalNote) {
    // Tells the caller whether refusalNote can be expected at all: noting needs a limit, a note
    // path, an empty LD_PRELOAD and a usable library.
    bool noting = false;
    // Another preloaded allocator would be handed the C library's blocks to free.
    if (memoryLimit > 0 && !refusalNote.isEmpty() && qEnvironmentVariableIsEmpty("LD_PRELOAD")) {
        if (const QString library = refusalNoteLibrary(); !library.isEmpty()) {
            // setProcessEnvironment replaces the whole environment, so it starts from the client's
            // own; anything set on the process earlier is lost here.
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("LD_PRELOAD"), library);
            environment.insert(kRefusalNoteVariable, refusalNote);
            process.setProcessEnvironment(environment);
            noting = true;
        }
    }
    process.setProgram(QStringLiteral("/bin/sh"));
    // After -c and the script, the next word becomes $0 and the rest "$@". Program and arguments
    // thus reach the shell as separate words and need no quoting, even with spaces in them.
    process.setArguments(QStringList{QStringLiteral("-c"), kGuardScript, QStringLiteral("sh"), program} +
                         arguments);
    // Read before the fork: the child compares it with its parent's id to learn whether the client
    // is still there.
    const pid_t client = ::getpid();
    const rlim_t limit = memoryLimit;
    // Runs in the child between fork and exec: system calls only.
    process.setChildProcessModifier([client, limit] {
        ::setpgid(0, 0);
        // A shell cannot trap what it was started ignoring or blocking.
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
            ::sigaction(signal, &plain, nullptr);
        }
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The client may have died before the signal was asked for.
        if (::getppid() != client) {
            ::_exit(kOrphanedExit);
        }
        // The limit is inherited but counted per process: the shell, the program and its children
        // may each use up to this much. 0 sets none.
        if (limit > 0) {
            const struct rlimit bound { limit, limit };
            ::setrlimit(RLIMIT_AS, &bound);
        }
    });
    return noting;
}

quint64 refusedAllocation(const QString& refusalNote) {
    QFile note(refusalNote);
    if (!note.open(QIODevice::ReadOnly)) {
        return 0;
    }
    // The size stands on the first line of the note. A missing note or a line that is no number
    // gives 0.
    return note.read(64).split('\n').value(0).toULongLong();
}

void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    // A negative id addresses the whole group, which the shell leads under its own process id.
    if (const qint64 group = process.processId(); group > 0) {
        ::kill(pid_t(-group), SIGKILL);
    }
    // Reaches the shell itself even if the group signal found no group. The wait then collects it,
    // for at most 5 seconds.
    process.kill();
    process.waitForFinished(5000);
}

// Gives the largest peak of a single process, not a sum: two descendants at 300 and 500 MB give
// 500. The process pid itself is not counted, and those already gone are not seen.
quint64 peakMemoryBelow(qint64 pid) {
    quint64 peak = 0;
    QList<qint64> pending = childrenOf(pid);
    for (int seen = 0; !pending.isEmpty() && seen < kMaxProcessesBelow; ++seen) {
        const qint64 next = pending.takeFirst();
        peak = std::max(peak, peakOf(next));
        // Children join the end of the queue, so the tree is walked level by level and nearer
        // processes are seen first if the bound is reached.
        pending += childrenOf(next);
    }
    return peak;
}

int stopStrays(const QByteArray& argument) {
    int stopped = 0;
    const pid_t self = ::getpid();
    QDirIterator entries(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    for (int seen = 0; entries.hasNext() && seen < kMaxProcEntries; ++seen) {
        entries.next();
        bool numeric = false;
        const qint64 pid = entries.fileName().toLongLong(&numeric);
        if (!numeric || pid <= 1 || pid == self) {
            continue;
        }
        QFile commandLine(entries.filePath() + QStringLiteral("/cmdline"));
        // The arguments in cmdline are separated by zero bytes and one must match whole, so a
        // longer argument that merely contains the text does not count. Descendants of this
        // process are in use and are spared.
        if (!commandLine.open(QIODevice::ReadOnly) ||
            !commandLine.read(kMaxCommandLine).split('\0').contains(argument) || isOwnDescendant(pid)) {
            continue;
        }
        // Asked before the kill, since a dead process may no longer have a group to look up.
        const pid_t group = ::getpgid(pid_t(pid));
        if (::kill(pid_t(pid), SIGKILL) == 0) {
            ++stopped;
        }
        // A group of 1 would turn into kill(-1), which signals every process it may; this also
        // rules out the -1 of a failed getpgid. The client's own group is spared, or it would kill
        // itself.
        if (group > 1 && group != ::getpgrp()) {
            ::kill(-group, SIGKILL);
        }
    }
    return stopped;
}

} // namespace BoundChildProcess
