#pragma once

#include "RecentEvents.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <utility>
#include <vector>

class ServerDatabase;

// What each signed-in user may upload: a total of bytes kept on the server and a number of
// uploads a minute. An upload holds its declared size of the user's quota while it arrives and
// keeps what it stored; the rest goes back when it ends. Times are the server clock's seconds.
// It also remembers the files each user's uploads kept, by sent name and content: a client that
// died before it heard an upload's answer sends the same file again, which must not be kept twice.
// Once opened on a database, the kept bytes and files are kept in it across restarts.
class UploadAllowance {
public:
    struct Limits {
        qint64 storedBytes = 1024LL * 1024 * 1024;
        int uploadsPerMinute = 30;
    };
    enum class Verdict { Granted, OverQuota, TooOften };

    // Reads back what the database keeps, and keeps every change of it there from now on.
    void open(ServerDatabase& database);

    // Counts a new upload of at most `bytes` and holds them, unless it is refused.
    Verdict begin(qint64 uid, qint64 bytes, double now);
    // The upload that held `held` ends having stored `kept` of them (0 when it failed).
    void end(qint64 uid, qint64 held, qint64 kept);
    // What a refused upload is answered with; empty for a granted one.
    [[nodiscard]] static QString refusalText(Verdict verdict);
    // Kept and held bytes of the user.
    [[nodiscard]] qint64 usedBytes(qint64 uid) const;

    // How many kept files are remembered per user: the newest; an older one is simply kept again.
    static constexpr size_t kRememberedFiles = 1024;
    // The stored name of the file the user's uploads kept under key (sent name and content); empty
    // when there is none.
    [[nodiscard]] QString keptFile(qint64 uid, const QByteArray& key) const;
    void rememberKept(qint64 uid, const QByteArray& key, const QString& storedName);

    void setLimits(const Limits& limits) { m_limits = limits; }
    [[nodiscard]] const Limits& limits() const { return m_limits; }

private:
    struct Account {
        qint64 usedBytes = 0; // kept and held
        qint64 keptBytes = 0;
        RecentEvents uploads;
        std::vector<std::pair<QByteArray, QString>> kept; // (key, stored name), oldest first
    };
    void readBack();

    ServerDatabase* m_database = nullptr;
    qint64 m_nextKeptSeq = 1;
    Limits m_limits;
    std::map<qint64, Account> m_accounts;
};
