#include "WalCheckpointer.h"

#include "Log.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>

namespace orm {

WalCheckpointer::WalCheckpointer(QString path) : m_path(std::move(path)) {}

WalCheckpointer::~WalCheckpointer() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void WalCheckpointer::request() {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) {
            return;
        }
        m_requested = true;
        if (!m_thread.joinable()) {
            m_thread = std::thread([this] { run(); });
        }
    }
    m_wake.notify_all();
}

void WalCheckpointer::run() {
    // Commits that go on while the log is copied add frames past the copy. The log starts over
    // only once a commit finds all of it copied, so the thread comes back for the rest, a little
    // later, until it has all of it.
    constexpr auto kAgainAfter = std::chrono::milliseconds(2);
    std::unique_ptr<SQLite::Database> connection;
    bool behind = false;
    std::unique_lock lock(m_mutex);
    while (true) {
        if (behind) {
            m_wake.wait_for(lock, kAgainAfter, [this] { return m_stopping; });
        } else {
            m_wake.wait(lock, [this] { return m_requested || m_stopping; });
        }
        if (m_stopping) {
            return; // the connection closes here, before the owner's
        }
        m_requested = false;
        lock.unlock();
        behind = false;
        try {
            // Never made here: a file moved aside or removed stays so.
            if (!connection) {
                connection = std::make_unique<SQLite::Database>(m_path.toStdString(), SQLite::OPEN_READWRITE);
                // A connection finds the log at its first read; until then it has none to copy.
                (void)connection->execAndGet("SELECT count(*) FROM sqlite_master");
            }
            int logFrames = 0;
            int copiedFrames = 0;
            const int result = sqlite3_wal_checkpoint_v2(connection->getHandle(), nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                                         &logFrames, &copiedFrames);
            behind = result == SQLITE_OK && copiedFrames < logFrames;
            if (result != SQLITE_OK && result != SQLITE_BUSY) {
                logDebug(QStringLiteral("checkpoint of %1 failed: %2")
                             .arg(m_path, QString::fromUtf8(sqlite3_errstr(result))));
            }
        } catch (const std::exception& error) {
            logDebug(QStringLiteral("checkpoint of %1 failed: %2").arg(m_path, QString::fromUtf8(error.what())));
        }
        lock.lock();
    }
}

} // namespace orm
