#pragma once

#include <QtGlobal>

#include <map>
#include <optional>
#include <tuple>

class DataStore;
class ServerDatabase;

// How far each user's conversations (code 5, by the party's uid) and notice groups (code 2, by
// msg_type) have arrived, as its clients report: one row per user, code and conversation, kept
// in a table of its own under that key, so a report costs the same however many rows are kept.
class ArriveReports {
public:
    // Keeps the reports in the database from now on. Reports that an earlier server kept among the
    // store's tables ("arrive_reports") move here, once.
    void open(ServerDatabase& database, DataStore& store);

    // The conversation has arrived up to the message id: replaces what was kept for it.
    void record(qint64 uid, qint64 code, qint64 srcid, qint64 maxMsgid);
    // What was last recorded for the conversation; nullopt when nothing was.
    [[nodiscard]] std::optional<qint64> maxMsgid(qint64 uid, qint64 code, qint64 srcid) const;
    // How many rows are kept, for every user.
    [[nodiscard]] qint64 count() const;

    // The store's table an earlier server kept them in.
    static constexpr const char* kOldTable = "arrive_reports";

private:
    using Key = std::tuple<qint64, qint64, qint64>; // uid, code, srcid
    ServerDatabase* m_database = nullptr;
    std::map<Key, qint64> m_unkept; // without a database
};
