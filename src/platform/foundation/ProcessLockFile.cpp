#include "ProcessLockFile.h"

#include "FileLocks.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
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

} // namespace

ProcessLockFile::ProcessLockFile(QString fileName) : m_fileName(std::move(fileName)) {}

ProcessLockFile::~ProcessLockFile() {
    if (m_fd < 0) {
        return;
    }
    if (m_heldByNote) {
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
