#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// A mount that has stopped answering, as a network mount does: its one file, "slow.jpg" (1 MB
// unless told otherwise),
// is listed, measured and opened, but a read of it never gets an answer while the mount lives;
// or else the file's measure (a stat), or the listing of the mount's folder, never answers. A
// mount made with Stall::None answers everything until told to stall.
// A FUSE file system served by a thread of this process through /dev/fuse; it needs the right
// to mount (root). The held requests get an error when the mount goes, so no caller stays stuck.
// A caller killed while it waits stays held, as on a hard network mount, unless the mount honours
// interrupts, as many FUSE file systems do: then its request is answered with EINTR and it ends.
// A slow mount answers reads only up to a mark that the test moves on (holdReadsFrom).
class StalledMount {
public:
    enum class Stall { None, Read, Status, Listing };
    enum class Killed { StaysHeld, Ends };

    explicit StalledMount(const QString& mountPoint, Stall stall = Stall::Read,
                          Killed killed = Killed::StaysHeld, quint64 fileBytes = 1 << 20);
    ~StalledMount();
    StalledMount(const StalledMount&) = delete;
    StalledMount& operator=(const StalledMount&) = delete;

    // Empty when mounted, else why not.
    [[nodiscard]] QString error() const { return m_error; }
    // Requests made of the mount and not answered.
    [[nodiscard]] int heldRequests() const;
    // Requests it has held, answered since or not.
    [[nodiscard]] int stalls() const { return m_stalls; }
    // From now on, the calls of that kind get no answer.
    void stallFromNow(Stall stall) { m_stall = stall; }
    // Answers the held requests, and every later one that would stall, with an error.
    void letGo();
    // Reads of the file from that offset on are held (reads before it answered) until the mark
    // moves past them; the file's size answers every read.
    void holdReadsFrom(quint64 offset) { m_readMark = offset; }
    [[nodiscard]] quint64 fileBytes() const { return m_fileBytes; }

private:
    void serve();
    void answer(quint64 unique, int error, const void* body, size_t size);
    // Holds the request unanswered, or answers it with an error once let go.
    void hold(quint64 unique);
    void answerRead(quint64 unique, quint64 offset, quint32 size);
    // Answers the held reads the mark has passed, or all of them with an error once let go.
    void answerPassedReads();

    QByteArray m_mountPoint;
    std::atomic<Stall> m_stall;
    Killed m_killed;
    QString m_error;
    int m_fd = -1;
    bool m_mounted = false;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_letGo{false};
    std::atomic<int> m_stalls{0};
    mutable std::mutex m_mutex; // guards m_held
    std::vector<quint64> m_held;
    struct HeldRead {
        quint64 unique;
        quint64 offset;
        quint32 size;
    };
    std::vector<HeldRead> m_heldReads; // guarded by m_mutex
    quint64 m_fileBytes;
    std::atomic<quint64> m_readMark{~quint64(0)};
    std::thread m_thread;
};

// Lets a stalled mount go once a deadline passes without being disarmed: a window that waits on
// the mount ends its wait then, and the test says so instead of hanging.
class MountWatchdog {
public:
    MountWatchdog(StalledMount& mount, std::chrono::seconds deadline)
        : m_thread([this, &mount, deadline] {
              std::unique_lock lock(m_mutex);
              if (!m_disarmed.wait_for(lock, deadline, [this] { return m_done; })) {
                  m_fired = true;
                  mount.letGo();
              }
          }) {}
    ~MountWatchdog() { disarm(); }
    // Whether it had to let the mount go.
    bool disarm() {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_disarmed.notify_all();
        if (m_thread.joinable()) {
            m_thread.join();
        }
        return m_fired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_disarmed;
    bool m_done = false;
    std::atomic<bool> m_fired{false};
    std::thread m_thread;
};
