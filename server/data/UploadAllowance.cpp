/*
 * Keeps a per-user account of upload bytes in memory and mirrors its kept part into two database
 * tables. A granted begin adds the declared size to usedBytes, and the matching end gives back
 * what was not stored, so each grant needs exactly one end or its bytes stay held. Only kept bytes
 * and remembered files reach the database; held bytes and the rate count live in memory. Without
 * open, everything works in memory alone.
 */
#include "UploadAllowance.h"

#include "ServerDatabase.h"
#include "ServerText.h"

#include <algorithm>

namespace {

constexpr double kMinute = 60;

} // namespace

void UploadAllowance::open(ServerDatabase& database) {
    m_database = &database;
    database.execute(
        "CREATE TABLE IF NOT EXISTS upload_bytes (uid INTEGER PRIMARY KEY, bytes INTEGER NOT NULL)");
    database.execute("CREATE TABLE IF NOT EXISTS upload_kept (uid INTEGER NOT NULL, key BLOB NOT NULL, "
                     "seq INTEGER NOT NULL, name TEXT NOT NULL, PRIMARY KEY (uid, key))");
    readBack();
    // The callback captures this, so the object must stay in place for as long as the database may
    // call it.
    database.whenChangeLost([this] { readBack(); });
}

// What is kept comes from the file; what uploads in progress hold stays held. All or nothing:
// what a read that fails leaves out is not lost from memory.
void UploadAllowance::readBack() {
    // Both queries fill locals, and the members change only after both have succeeded.
    std::map<qint64, qint64> keptBytes;
    std::map<qint64, std::vector<std::pair<QByteArray, QString>>> kept;
    qint64 nextKeptSeq = m_nextKeptSeq;
    const bool read =
        m_database->query("SELECT uid, bytes FROM upload_bytes",
                          [&keptBytes](SQLite::Statement& row) {
                              keptBytes[row.getColumn(0).getInt64()] = row.getColumn(1).getInt64();
                          }) &&
        m_database->query("SELECT uid, key, name, seq FROM upload_kept ORDER BY seq",
                          [&kept, &nextKeptSeq](SQLite::Statement& row) {
                              kept[row.getColumn(0).getInt64()].emplace_back(
                                  ServerDatabase::bytesOf(row.getColumn(1)),
                                  ServerDatabase::textOf(row.getColumn(2)));
                              // Starts from the current counter, so a reread never lowers it; a
                              // highest stored seq of 41 makes the next one at least 42.
                              nextKeptSeq = std::max(nextKeptSeq, qint64(row.getColumn(3).getInt64()) + 1);
                          });
    if (!read) {
        return;
    }
    for (auto& [uid, account] : m_accounts) {
        // Taking the kept bytes out leaves the held ones. With 500 used and 300 kept, 200 are
        // held; if the table then says 250, usedBytes becomes 450. A user without a row ends with
        // held bytes alone.
        account.usedBytes -= account.keptBytes;
        account.keptBytes = 0;
        account.kept.clear();
    }
    for (const auto& [uid, bytes] : keptBytes) {
        Account& account = m_accounts[uid];
        account.keptBytes = bytes;
        account.usedBytes += bytes;
    }
    for (auto& [uid, files] : kept) {
        m_accounts[uid].kept = std::move(files);
    }
    m_nextKeptSeq = nextKeptSeq;
}

UploadAllowance::Verdict UploadAllowance::begin(qint64 uid, qint64 bytes, double now) {
    Account& account = m_accounts[uid];
    // Compared against the room left, so a huge declared size is not added to the total first.
    // With a limit of 1000 and 900 used, 100 bytes pass and 101 are refused.
    if (bytes > m_limits.storedBytes - account.usedBytes) {
        return Verdict::OverQuota;
    }
    // Refusals return before anything is recorded, so they neither hold bytes nor count towards
    // the rate.
    if (account.uploads.countAfter(now - kMinute) >= m_limits.uploadsPerMinute) {
        return Verdict::TooOften;
    }
    account.uploads.add(now);
    account.usedBytes += bytes;
    return Verdict::Granted;
}

void UploadAllowance::end(qint64 uid, qint64 held, qint64 kept) {
    Account& account = m_accounts[uid];
    // Never credits more than was held. Holding 100 and keeping 30 returns 70 to the quota and
    // raises keptBytes by 30; keeping 0 returns all 100 and writes nothing.
    const qint64 stored = std::min(kept, held);
    account.usedBytes -= held - stored;
    if (stored > 0) {
        account.keptBytes += stored;
        if (m_database) {
            m_database->execute("INSERT OR REPLACE INTO upload_bytes (uid, bytes) VALUES (?, ?)", uid,
                                account.keptBytes);
        }
    }
}

QString UploadAllowance::refusalText(Verdict verdict) {
    switch (verdict) {
    case Verdict::Granted:
        break;
    case Verdict::OverQuota:
        return str("存储空间已满，无法上传");
    case Verdict::TooOften:
        return str("上传太频繁，请稍后再试");
    }
    return {};
}

qint64 UploadAllowance::usedBytes(qint64 uid) const {
    const auto found = m_accounts.find(uid);
    return found == m_accounts.end() ? 0 : found->second.usedBytes;
}

QString UploadAllowance::keptFile(qint64 uid, const QByteArray& key) const {
    const auto found = m_accounts.find(uid);
    if (found == m_accounts.end()) {
        return {};
    }
    const auto& kept = found->second.kept;
    const auto match =
        std::find_if(kept.rbegin(), kept.rend(), [&key](const auto& entry) { return entry.first == key; });
    return match == kept.rend() ? QString() : match->second;
}

void UploadAllowance::rememberKept(qint64 uid, const QByteArray& key, const QString& storedName) {
    auto& kept = m_accounts[uid].kept;
    // The old entry goes before the size check, so remembering a known key again in a full list
    // pushes out no other file. The key then moves to the newest end.
    std::erase_if(kept, [&key](const auto& entry) { return entry.first == key; });
    if (kept.size() >= kRememberedFiles) {
        kept.erase(kept.begin());
    }
    kept.emplace_back(key, storedName);
    if (m_database) {
        ServerDatabase::Change change(m_database);
        // The replaced row takes a fresh seq, which moves it to the end of the read order just as
        // in the vector.
        m_database->execute("INSERT OR REPLACE INTO upload_kept (uid, key, seq, name) VALUES (?, ?, ?, ?)",
                            uid, key, m_nextKeptSeq++, storedName);
        // Trims the table to the same newest entries as the vector. One counter numbers the rows
        // of all users, so the inner select must filter by uid.
        m_database->execute("DELETE FROM upload_kept WHERE uid = ? AND seq NOT IN "
                            "(SELECT seq FROM upload_kept WHERE uid = ? ORDER BY seq DESC LIMIT ?)",
                            uid, uid, qint64(kRememberedFiles));
    }
}
