#include "FileLocks.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace file_locks {

namespace {

// A byte far past any that SQLite or a lock file locks: a shared lock there keeps nobody out.
constexpr off_t kAskedByte = off_t(1) << 40;

} // namespace

bool isRefusal(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS;
}

QString recordLockRefusal(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    struct flock asked {};
    asked.l_type = F_RDLCK;
    asked.l_whence = SEEK_SET;
    asked.l_start = kAskedByte;
    asked.l_len = 1;
    QString refusal;
    if (::fcntl(fd, F_SETLK, &asked) == 0) {
        asked.l_type = F_UNLCK;
        (void)::fcntl(fd, F_SETLK, &asked);
    } else if (const int error = errno; isRefusal(error)) {
        refusal = QString::fromLocal8Bit(std::strerror(error));
    }
    ::close(fd);
    return refusal;
}

} // namespace file_locks
