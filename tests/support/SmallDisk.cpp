#include "SmallDisk.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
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
}

SmallDisk::~SmallDisk() {
    if (m_mounted) {
        // Lazily: a file the test still holds open must not keep the mount.
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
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
