#pragma once

#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace orm {

// Copies a database's write-ahead log back into its file on a thread of its own, through a
// connection of its own, so that the commit that fills the log does not wait for the copy and
// the disk. SQLite would otherwise do it in whichever commit crosses the log's threshold: in the
// client that is the main thread's, some hundred pages and two syncs. A passive copy never
// waits for the connection's readers or writers. The thread starts with the first request.
class WalCheckpointer {
public:
    explicit WalCheckpointer(QString path);
    // Waits for a copy under way, then closes the thread's connection.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // Asks for a copy of the log as it stands; several asks before it runs make one copy.
    void request();

private:
    void run();

    const QString m_path;
    std::mutex m_mutex; // guards everything below
    std::condition_variable m_wake;
    std::thread m_thread;
    bool m_requested = false;
    bool m_stopping = false;
};

} // namespace orm
