#pragma once

#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

struct fuse;

namespace testing_support {

// A folder on a file system that refuses flock() with "No locks available", as a network mount
// without its lock service does, while it keeps every other call: a FUSE file system over a
// temporary folder, served by a child of this process for as long as this lives. It keeps fcntl()
// record locks (the kernel then keeps them itself), or refuses them too, as such a mount does
// where flock() is carried by record locks. Mounting needs the right to (root) and /dev/fuse;
// error() tells why it could not be made, for the test to skip with.
class NoLockDisk {
public:
    enum class Refuses { Flock, EveryLock };

    explicit NoLockDisk(Refuses refuses = Refuses::Flock);
    ~NoLockDisk();
    NoLockDisk(const NoLockDisk&) = delete;
    NoLockDisk& operator=(const NoLockDisk&) = delete;

    [[nodiscard]] const QString& error() const { return m_error; }
    [[nodiscard]] QString path() const { return m_mountPoint.path(); }

private:
    QTemporaryDir m_backing;
    QTemporaryDir m_mountPoint;
    QString m_error;
    QByteArray m_backingPath;
    struct fuse* m_fuse = nullptr;
    bool m_mounted = false;
    pid_t m_server = -1;
};

} // namespace testing_support
