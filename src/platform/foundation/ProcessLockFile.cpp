#include "ProcessLockFile.h"

#include "FileLocks.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A start that made the guard and died before removing it: it takes a note far less than this.
constexpr time_t kStaleGuardSeconds = 10;

bool isDiskFull(int error) {
    return error == ENOSPC || error == EDQUOT;
}

QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

std::optional<LockHolderNote> noteIn(int fd) {
    QByteArray text(LockHolderNote::kMaxText, Qt::Uninitialized);
    const ssize_t read = ::pread(fd, text.data(), size_t(text.size()), 0);
    return read > 0 ? LockHolderNote::parse(text.left(read)) : std::nullopt;
}

// Two starts that find the note free at one moment would both write theirs: only the one that
// makes this file first goes on to, and removes it once its note is written.
class TakingGuard {
public:
    explicit TakingGuard(const QString& lockFile) : m_path(QFile::encodeName(lockFile + ".taking")) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            const int fd = ::open(m_path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd >= 0) {
                ::close(fd);
                m_error = 0;
                return;
            }
            m_error = errno;
            struct stat made {};
            if (m_error != EEXIST || ::stat(m_path.constData(), &made) != 0 ||
                ::time(nullptr) - made.st_mtime < kStaleGuardSeconds) {
                return;
            }
            ::unlink(m_path.constData());
        }
    }
    ~TakingGuard() {
        if (m_error == 0) {
            ::unlink(m_path.constData());
        }
    }
    TakingGuard(const TakingGuard&) = delete;
    TakingGuard& operator=(const TakingGuard&) = delete;

    // 0 when this start has its turn; EEXIST when another start has it.
    [[nodiscard]] int error() const { return m_error; }
    [[nodiscard]] QString path() const { return QFile::decodeName(m_path); }

private:
    QByteArray m_path;
    int m_error = 0;
};

// The files held by a note, by descriptor (-1: a free place), for a signal that ends the process
// to clear: the note of a process that ended so would keep another machine out.
constexpr int kNotePlaces = 8;
std::atomic<int> g_heldNotes[kNotePlaces] = {-1, -1, -1, -1, -1, -1, -1, -1};
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");
// A child forked without a new program keeps the places, and the handler, but not the notes.
std::atomic<pid_t> g_notingProcess{0};
static_assert(std::atomic<pid_t>::is_always_lock_free, "read in a signal handler");

// The signals whose default ends the process: a desktop session's end, a terminal's, a crash.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

void clearNotesAndEnd(int signal) {
    const int savedErrno = errno;
    for (auto& place : g_heldNotes) {
        if (::getpid() != g_notingProcess) {
            break;
        }
        // The note is this process's: a start takes it over only once this process is gone.
        if (const int fd = place.exchange(-1); fd >= 0) {
            (void)::ftruncate(fd, 0);
            (void)::fsync(fd); // for another machine to see
        }
    }
    // Ends as it would have without this handler, once it returns.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    errno = savedErrno;
}

// Only where the signal would end the process unhandled: one ignored, or handled by another
// (a sanitizer's), is left as it is.
void clearNotesOnEndingSignals() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        for (const int signal : kEndingSignals) {
            struct sigaction current {};
            if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
                (current.sa_flags & SA_SIGINFO) != 0) {
                continue;
            }
            struct sigaction clearing {};
            clearing.sa_handler = clearNotesAndEnd;
            sigemptyset(&clearing.sa_mask);
            ::sigaction(signal, &clearing, nullptr);
        }
    });
}

bool noteHeldAt(int fd) {
    g_notingProcess = ::getpid();
    clearNotesOnEndingSignals();
    for (auto& place : g_heldNotes) {
        int free = -1;
        if (place.compare_exchange_strong(free, fd)) {
            return true;
        }
    }
    return false;
}

// False when a signal handler has the descriptor: the process is ending with it.
bool noteReleasedAt(int fd) {
    for (auto& place : g_heldNotes) {
        int held = fd;
        if (place.compare_exchange_strong(held, -1)) {
            return true;
        }
    }
    return false;
}

} // namespace

ProcessLockFile::ProcessLockFile(QString fileName) : m_fileName(std::move(fileName)) {}

ProcessLockFile::~ProcessLockFile() {
    if (m_fd < 0) {
        return;
    }
    if (m_heldByNote) {
        if (m_signalsClearNote && !noteReleasedAt(m_fd)) {
            return; // a signal handler is clearing it and ending the process
        }
        // What ends the hold where there is no lock; a note a later start wrote is its own.
        if (const auto note = noteIn(m_fd); note && note->isThisProcess()) {
            (void)::ftruncate(m_fd, 0);
        }
    }
    ::close(m_fd); // ends the lock
}

QString ProcessLockFile::failureText(int error, const QString& path) {
    if (isDiskFull(error)) {
        return QStringLiteral("the disk is full at %1").arg(path);
    }
    switch (error) {
    case EROFS:
        return QStringLiteral("%1 is on a read-only file system").arg(path);
    case EACCES:
    case EPERM:
        return QStringLiteral("no permission to write %1").arg(path);
    default:
        return QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
    }
}

ProcessLockFile::Result ProcessLockFile::tryLock() {
    if (m_fd >= 0) {
        return Result::Taken;
    }
    m_error.clear();
    m_lockRefusal.clear();
    const QByteArray path = QFile::encodeName(m_fileName);
    bool writable = true;
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int openError = errno;
        m_diskFull = isDiskFull(openError);
        // A file that is there locks as well opened for reading: a read-only home still runs.
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            m_error = failureText(openError, m_fileName);
            return Result::Failed;
        }
        writable = false;
        m_noteError = failureText(openError, m_fileName);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int lockError = errno;
        if (file_locks::isRefusal(lockError)) {
            return takeByNote(fd, writable, lockError);
        }
        ::close(fd);
        if (lockError == EWOULDBLOCK) {
            return Result::HeldElsewhere;
        }
        m_error = QStringLiteral("cannot lock %1: %2").arg(m_fileName, systemText(lockError));
        return Result::Failed;
    }
    m_fd = fd;
    if (writable) {
        noteHolder();
    }
    return Result::Taken;
}

ProcessLockFile::Result ProcessLockFile::takeByNote(int fd, bool writable, int lockError) {
    m_lockRefusal = systemText(lockError);
    if (!writable) {
        ::close(fd);
        m_error = QStringLiteral("cannot lock %1 (%2), nor note this process in it: %3")
                      .arg(m_fileName, m_lockRefusal, m_noteError);
        return Result::Failed;
    }
    const TakingGuard guard(m_fileName);
    if (guard.error() == EEXIST) {
        ::close(fd);
        return Result::HeldElsewhere; // another start is taking it this moment
    }
    if (guard.error() != 0) {
        ::close(fd);
        m_diskFull = isDiskFull(guard.error());
        m_error = QStringLiteral("cannot lock %1 (%2), nor take it by a note: %3")
                      .arg(m_fileName, m_lockRefusal, failureText(guard.error(), guard.path()));
        return Result::Failed;
    }
    if (const auto note = noteIn(fd); note && note->mayBeRunning()) {
        ::close(fd);
        return Result::HeldElsewhere;
    }
    return noteOver(fd);
}

ProcessLockFile::Result ProcessLockFile::noteOver(int fd) {
    m_fd = fd;
    noteHolder();
    // Another host sees the note once it is on the server.
    if (m_noteError.isEmpty() && ::fsync(m_fd) != 0) {
        m_noteError = failureText(errno, m_fileName);
    }
    if (!m_noteError.isEmpty()) {
        ::close(m_fd);
        m_fd = -1;
        m_error = QStringLiteral("cannot lock %1 (%2), nor note this process in it: %3")
                      .arg(m_fileName, m_lockRefusal, m_noteError);
        return Result::Failed;
    }
    m_heldByNote = true;
    // More files held at once than there are places happen only in tests.
    m_signalsClearNote = noteHeldAt(m_fd);
    return Result::Taken;
}

void ProcessLockFile::noteHolder() {
    // The time it was taken, which needs no room on the disk, comes first.
    (void)::futimens(m_fd, nullptr);
    const QByteArray note = LockHolderNote::ofThisProcess().text();
    const ssize_t written = ::pwrite(m_fd, note.constData(), size_t(note.size()), 0);
    if (written == ssize_t(note.size()) && ::ftruncate(m_fd, written) == 0) {
        m_noteError.clear();
        return;
    }
    const int writeError = written < 0 ? errno : ENOSPC;
    m_diskFull = m_diskFull || isDiskFull(writeError);
    m_noteError = failureText(writeError, m_fileName);
    // Better no holder named than a dead one, or half of this one's note.
    (void)::ftruncate(m_fd, 0);
}

qint64 ProcessLockFile::holder() const {
    const auto note = holderNote();
    return note ? note->pid : 0;
}

std::optional<LockHolderNote> ProcessLockFile::holderNote() const {
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return LockHolderNote::parse(file.read(LockHolderNote::kMaxText));
}
