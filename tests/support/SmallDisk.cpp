#include "SmallDisk.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

namespace {

constexpr const char* kFillerName = "/.filler";
// How every reason begins: CI, which runs as root, fails a run in which one is given
// (scripts/list-skipped).
const QString kUnavailable = QStringLiteral("no small file system can be made here: ");

} // namespace

SmallDisk::SmallDisk(qint64 bytes, bool readOnly) {
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("%1no temporary folder").arg(kUnavailable);
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", readOnly ? MS_RDONLY : 0,
                options.constData()) != 0) {
        m_error = QStringLiteral("%1cannot mount a tmpfs: %2")
                      .arg(kUnavailable, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_mounted = true;
    startGuard();
}

SmallDisk::~SmallDisk() {
    if (m_mounted) {
        // Lazily: a file the test still holds open must not keep the mount.
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    if (m_guard >= 0) {
        // The guard's work is done: it ends without touching a folder that may soon be another's.
        const char done = 1;
        [[maybe_unused]] const ssize_t told = ::send(m_guard, &done, 1, MSG_NOSIGNAL);
        ::close(m_guard);
    }
}

void SmallDisk::startGuard() {
    // Everything the guard needs is made before the fork: after it, in a process with threads,
    // the guard calls only what is safe there (no allocation, no locks).
    const QByteArray mountPoint = QFile::encodeName(m_dir.path());
    const char* const target = mountPoint.constData();
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return;
    }
    const pid_t middle = ::fork();
    if (middle == 0) {
        // A session of its own and a parent that ends at once: the guard is nobody's child here,
        // so a kill of this program's process tree leaves it.
        ::setsid();
        if (::fork() == 0) {
            // Nothing of the program's stays open here, its output included, which CTest reads
            // to the end.
            const int watched = ends[0];
            if (watched > 0) {
                ::close_range(0, unsigned(watched - 1), 0);
            }
            ::close_range(unsigned(watched + 1), UINT_MAX, 0);
            char told = 0;
            ssize_t got = 0;
            do {
                got = ::read(watched, &told, 1);
            } while (got < 0 && errno == EINTR);
            if (got == 0) {
                ::umount2(target, MNT_DETACH);
                ::rmdir(target);
            }
        }
        ::_exit(0);
    }
    ::close(ends[0]);
    if (middle < 0) {
        ::close(ends[1]);
        return;
    }
    ::waitpid(middle, nullptr, 0);
    m_guard = ends[1];
}

bool SmallDisk::fill() {
    const int fd =
        ::open(QFile::encodeName(path() + kFillerName).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0) {
        return false;
    }
    const QByteArray block(4096, 'x');
    bool full = false;
    // Down to single bytes, so not even a page is left.
    for (qsizetype size = block.size(); size > 0 && !full; size /= 2) {
        while (::write(fd, block.constData(), size_t(size)) == size) {
        }
        full = size == 1 && errno == ENOSPC;
    }
    ::close(fd);
    return full;
}

void SmallDisk::makeRoom() {
    QFile::remove(path() + kFillerName);
}

} // namespace testing_support
