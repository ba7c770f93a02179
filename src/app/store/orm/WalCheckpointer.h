#pragma once

#include "Dispatch.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

namespace SQLite {
class Database;
} // namespace SQLite

struct sqlite3;

namespace orm {

// Copies a database's write-ahead log back into its file on a queue of its own, through a
// connection of its own, so that the commit that fills the log does not wait for the copy and
// the disk. SQLite would otherwise do it in whichever commit crosses the log's threshold: in the
// client that is the main thread's, some hundred pages and two syncs. A passive copy never
// waits for the connection's readers or writers. The queue starts with the first request.
class WalCheckpointer {
public:
    explicit WalCheckpointer(QString path);
    // Waits for a copy under way, then closes the queue's connection.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // Asks for a copy of the log as it stands; several asks before it runs make one copy.
    void request();
    // Copies what is left of the log through the owner's connection, after a copy of the queue
    // under way: for a commit that finds the log grown past what the queue keeps up with. Only
    // such a copy, with no commit coming in meanwhile, lets the log start over in a run of
    // commits without a pause.
    void copyNow(sqlite3* connection, const char* name);

private:
    struct Progress {
        int logFrames = 0;
        int copiedFrames = 0;
    };
    // On the queue: copies what it can of the log (nothing on a failure).
    Progress copy();
    void copyUntilCaughtUp();

    const QString m_path;
    std::atomic<bool> m_queued{false};
    std::atomic<bool> m_stopping{false};
    std::unique_ptr<SQLite::Database> m_connection; // the queue's
    std::mutex m_copying;                           // held by whichever copy runs
    std::mutex m_mutex;                             // guards m_queue
    std::unique_ptr<dispatch::SerialQueue> m_queue;
};

} // namespace orm
