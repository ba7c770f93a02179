#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A mount that has stopped answering, as a network mount does: its one file, "slow.jpg" (1 MB),
// is listed, measured and opened, but a read of it never gets an answer while the mount lives.
// A FUSE file system served by a thread of this process through /dev/fuse; it needs the right
// to mount (root). The held reads get an error when the mount goes, so no reader stays stuck.
class StalledMount {
public:
    explicit StalledMount(const QString& mountPoint);
    ~StalledMount();
    StalledMount(const StalledMount&) = delete;
    StalledMount& operator=(const StalledMount&) = delete;

    // Empty when mounted, else why not.
    [[nodiscard]] QString error() const { return m_error; }
    // Reads asked for and not answered.
    [[nodiscard]] int heldReads() const;
    // Answers the held reads, and every later one, with an error.
    void letGo();

private:
    void serve();
    void answer(quint64 unique, int error, const void* body, size_t size);

    QByteArray m_mountPoint;
    QString m_error;
    int m_fd = -1;
    bool m_mounted = false;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_letGo{false};
    mutable std::mutex m_mutex; // guards m_held
    std::vector<quint64> m_held;
    std::thread m_thread;
};
