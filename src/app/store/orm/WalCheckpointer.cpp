#include "WalCheckpointer.h"

#include "Log.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <chrono>
#include <thread>

namespace orm {

WalCheckpointer::WalCheckpointer(QString path) : m_path(std::move(path)) {}

WalCheckpointer::~WalCheckpointer() {
    m_stopping = true;
    std::unique_ptr<dispatch::SerialQueue> queue;
    {
        std::lock_guard lock(m_mutex);
        queue = std::move(m_queue);
    }
    queue.reset(); // runs out what is queued (each copy returns at once), then joins
    m_connection.reset();
}

void WalCheckpointer::request() {
    std::lock_guard lock(m_mutex);
    if (m_stopping || m_queued.exchange(true)) {
        return;
    }
    if (!m_queue) {
        m_queue = std::make_unique<dispatch::SerialQueue>(QStringLiteral("wal-checkpoint"));
    }
    m_queue->async([this] { copyUntilCaughtUp(); });
}

void WalCheckpointer::copyNow(sqlite3* connection, const char* name) {
    std::lock_guard copying(m_copying);
    sqlite3_wal_checkpoint_v2(connection, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

void WalCheckpointer::copyUntilCaughtUp() {
    // Commits that go on while the log is copied add frames past the copy. The log starts over
    // only once a commit finds all of it copied, so the queue comes back for the rest, a little
    // later, until it has all of it, or until a read that holds the log keeps it from copying
    // more (the next request tries again).
    constexpr auto kAgainAfter = std::chrono::milliseconds(2);
    m_queued = false;
    int copiedBefore = -1;
    while (!m_stopping) {
        const Progress progress = copy();
        if (progress.copiedFrames >= progress.logFrames || progress.copiedFrames <= copiedBefore) {
            return;
        }
        copiedBefore = progress.copiedFrames;
        std::this_thread::sleep_for(kAgainAfter);
    }
}

WalCheckpointer::Progress WalCheckpointer::copy() {
    Progress progress;
    try {
        // Never made here: a file moved aside or removed stays so.
        if (!m_connection) {
            m_connection = std::make_unique<SQLite::Database>(m_path.toStdString(), SQLite::OPEN_READWRITE);
            // A connection finds the log at its first read; until then it has none to copy.
            (void)m_connection->execAndGet("SELECT count(*) FROM sqlite_master");
        }
        std::lock_guard copying(m_copying);
        const int result =
            sqlite3_wal_checkpoint_v2(m_connection->getHandle(), nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                      &progress.logFrames, &progress.copiedFrames);
        if (result != SQLITE_OK) {
            if (result != SQLITE_BUSY) {
                logDebug(QStringLiteral("checkpoint of %1 failed: %2")
                             .arg(m_path, QString::fromUtf8(sqlite3_errstr(result))));
            }
            return {};
        }
    } catch (const std::exception& error) {
        logDebug(QStringLiteral("checkpoint of %1 failed: %2").arg(m_path, QString::fromUtf8(error.what())));
        return {};
    }
    return progress;
}

} // namespace orm
