#include "ProcessLockFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the file holds is a few short lines; more is not a holder's note.
constexpr qint64 kMaxNote = 4096;

bool isDiskFull(int error) {
    return error == ENOSPC || error == EDQUOT;
}

} // namespace

ProcessLockFile::ProcessLockFile(QString fileName) : m_fileName(std::move(fileName)) {}

ProcessLockFile::~ProcessLockFile() {
    if (m_fd >= 0) {
        ::close(m_fd); // ends the lock
    }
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
        ::close(fd);
        if (lockError == EWOULDBLOCK) {
            return Result::HeldElsewhere;
        }
        m_error = QStringLiteral("cannot lock %1: %2")
                      .arg(m_fileName, QString::fromLocal8Bit(std::strerror(lockError)));
        return Result::Failed;
    }
    m_fd = fd;
    if (writable) {
        noteHolder();
    }
    return Result::Taken;
}

void ProcessLockFile::noteHolder() {
    // The time it was taken, which needs no room on the disk, comes first.
    (void)::futimens(m_fd, nullptr);
    const QByteArray note = QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                            QCoreApplication::applicationName().toUtf8() + '\n' +
                            QSysInfo::machineHostName().toUtf8() + '\n';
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
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray note = file.read(kMaxNote);
    bool ok = false;
    const qint64 pid = note.left(note.indexOf('\n')).toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}
