#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

#include <atomic>

struct fuse;

namespace testing_support {

// A FUSE file system over a temporary folder, served by a child of this process for as long as
// this lives: every call is passed through to the backing folder, but for what Behaviour changes.
// Mounting needs the right to (root) and /dev/fuse; error() tells why it could not be made, for
// the test to skip.
class PassThroughDisk {
public:
    struct Behaviour {
        // flock() answers "No locks available", as a network mount without its lock service does;
        // fcntl() record locks, which the kernel then keeps itself, still work.
        bool refuseFlock = false;
        // fcntl() record locks answer the same, as where such a mount carries flock() by them.
        bool refuseRecordLocks = false;
        // File data is not kept in the kernel's cache: every read and write reaches the file
        // system (and meets a failure set by fail()).
        bool uncached = false;
    };
    // What answers EIO ("Input/output error").
    enum class Failing {
        Nothing,
        Data,       // reading and writing files, as a disk whose blocks have gone bad
        Everything, // every call, as a file system shut down under its users
    };

    explicit PassThroughDisk(Behaviour behaviour);
    ~PassThroughDisk();
    PassThroughDisk(const PassThroughDisk&) = delete;
    PassThroughDisk& operator=(const PassThroughDisk&) = delete;

    [[nodiscard]] const QString& error() const { return m_error; }
    [[nodiscard]] QString path() const { return m_mountPoint.path(); }

    // From now on what fails, fails.
    void fail(Failing what);

    // What the file system's calls are given: read by the child that serves them.
    struct Served {
        QByteArray backingPath;
        Behaviour behaviour;
        std::atomic<Failing>* failing = nullptr; // in memory shared with the child
    };

private:
    QTemporaryDir m_backing;
    QTemporaryDir m_mountPoint;
    QString m_error;
    Served m_served;
    std::atomic<Failing>* m_failing = nullptr;
    struct fuse* m_fuse = nullptr;
    bool m_mounted = false;
    pid_t m_server = -1;
};

} // namespace testing_support
