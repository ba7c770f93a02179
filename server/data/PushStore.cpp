/*
 * Keeps each push as one row: its JSON text, plus columns worked out from that text for the
 * queries to filter and sort on. Writes take those columns from keysOf, so they agree with the
 * object being stored, while reads parse the text alone and use the columns only to find and order
 * rows. Triggers inside the database keep a running sum of sent bytes per owner as the rows
 * change. open has to run before the other methods: it sets the database pointer they use and
 * brings an older table up to the present columns.
 */
#include "PushStore.h"

#include "ServerDatabase.h"

#include <QJsonDocument>

#include <algorithm>
#include <limits>

namespace {

// A number stored as JSON number or decimal text; 0 for anything else.
qint64 numberOf(const QJsonValue& value) {
    // A JSON number with a fraction gives 0 here, as toInteger takes whole numbers only.
    if (value.isDouble()) {
        return value.toInteger();
    }
    // " 42 " gives 42, while "4x" gives 0; a value that is not text reads as an empty string and
    // so gives 0 as well.
    return value.toString().trimmed().toLongLong();
}

// The members the queries look for, taken from the push's JSON.
struct Keys {
    // A member that is missing or unreadable stays 0 or empty, the same values the columns default
    // to in open.
    qint64 code = 0;
    qint64 version = 0;
    qint64 msgid = 0;
    qint64 gid = 0;
    qint64 guid = 0;
    QString promsgid;
    qint64 group = 0; // what an arrive report names: a notice's "msg_type", a chat's "gid"
    qint64 arrived = 0;
    qint64 sentBytes = 0; // of the content of a chat message the owner sent, what its quota counts
};

// The one place where columns are derived from a push; add, replace and the fills in open all use
// it. The owner is needed because the same message counts as sent only in its sender's own copy.
Keys keysOf(qint64 owner, const QJsonObject& push) {
    Keys keys;
    keys.code = numberOf(push.value(QLatin1String("code")));
    keys.version = numberOf(push.value(QLatin1String("version")));
    keys.msgid = numberOf(push.value(QLatin1String("msgid")));
    keys.gid = numberOf(push.value(QLatin1String("gid")));
    keys.guid = numberOf(push.value(QLatin1String("guid")));
    keys.promsgid = push.value(QLatin1String("promsgid")).toString();
    // A notice's content is JSON text inside a JSON string, so it is parsed a second time: code 2
    // with the content {"msg_type": 7} gives group 7. Content that is no JSON object gives 0.
    keys.group =
        keys.code == 2
            ? numberOf(QJsonDocument::fromJson(push.value(QLatin1String("content")).toString().toUtf8())
                           .object()
                           .value(QLatin1String("msg_type")))
            : keys.gid;
    // Only the JSON number 1 counts as arrived; toInt gives 0 for text and for a missing member.
    keys.arrived = push.value(QLatin1String("state")).toInt() == 1 ? 1 : 0;
    // Measured in UTF-8 bytes, not characters: a text of three Chinese characters of three bytes
    // each counts 9. Copies held by other owners count 0, so a message is not charged once per
    // receiver.
    if (keys.code == 5 && keys.guid == owner) {
        keys.sentBytes = push.value(QLatin1String("content")).toString().toUtf8().size();
    }
    return keys;
}

QString jsonText(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Text that does not parse as a JSON object gives an empty object rather than an error.
QJsonObject pushOf(const SQLite::Column& column) {
    return QJsonDocument::fromJson(ServerDatabase::bytesOf(column)).object();
}

// A row of owner, position and push.
PushStore::Stored storedOf(SQLite::Statement& row) {
    // Columns are read by index, so a query that uses this must select owner, position and push in
    // that order.
    return {row.getColumn(0).getInt64(), row.getColumn(1).getInt64(), pushOf(row.getColumn(2))};
}

// The columns open adds when they are missing. A new one also has to go into Keys, keysOf,
// kUpdateKeys and the INSERT in add.
constexpr const char* kKeyColumns[] = {"code",     "version",      "msgid",   "gid",       "guid",
                                       "promsgid", "arrive_group", "arrived", "sent_bytes"};

// The placeholders are filled by position: the push, the nine members in this order, then owner
// and position. The arguments in replace must keep the same order.
constexpr const char* kUpdateKeys =
    "UPDATE pushes SET push = ?, code = ?, version = ?, msgid = ?, gid = ?, guid = ?, promsgid = ?, "
    "arrive_group = ?, arrived = ?, sent_bytes = ? WHERE owner = ? AND position = ?";

// Each owner's sent_bytes summed, kept by the database itself with every row written, in the
// same change: a send's quota check reads one row, and a change that is lost counts for nothing.
constexpr const char* kSentTotals[] = {
    "CREATE TABLE IF NOT EXISTS sent_totals (owner INTEGER PRIMARY KEY, bytes INTEGER NOT NULL)",
    "CREATE TRIGGER IF NOT EXISTS sent_totals_on_insert AFTER INSERT ON pushes WHEN NEW.sent_bytes != 0 "
    "BEGIN INSERT INTO sent_totals (owner, bytes) VALUES (NEW.owner, NEW.sent_bytes) "
    "ON CONFLICT (owner) DO UPDATE SET bytes = bytes + excluded.bytes; END",
    "CREATE TRIGGER IF NOT EXISTS sent_totals_on_update AFTER UPDATE OF sent_bytes ON pushes "
    "WHEN NEW.sent_bytes != OLD.sent_bytes "
    "BEGIN INSERT INTO sent_totals (owner, bytes) VALUES (NEW.owner, NEW.sent_bytes - OLD.sent_bytes) "
    "ON CONFLICT (owner) DO UPDATE SET bytes = bytes + excluded.bytes; END",
    "CREATE TRIGGER IF NOT EXISTS sent_totals_on_delete AFTER DELETE ON pushes WHEN OLD.sent_bytes != 0 "
    "BEGIN UPDATE sent_totals SET bytes = bytes - OLD.sent_bytes WHERE owner = OLD.owner; END",
};

} // namespace

// Only a pointer is kept, so the database must outlive the store.
void PushStore::open(ServerDatabase& database) {
    m_database = &database;
    // Holds everything below in one transaction, which ends when this object is destroyed. If the
    // new columns were kept without their fill, the next start would find them present and never
    // fill them.
    ServerDatabase::Change change(m_database);
    database.execute("CREATE TABLE IF NOT EXISTS pushes (owner INTEGER NOT NULL, position INTEGER NOT NULL, "
                     "push TEXT NOT NULL, PRIMARY KEY (owner, position))");
    std::vector<QString> columns;
    // Column 1 of each table_info row is the column's name.
    database.query("PRAGMA table_info(pushes)", [&columns](SQLite::Statement& row) {
        columns.push_back(ServerDatabase::textOf(row.getColumn(1)));
    });
    const auto lacks = [&columns](const char* column) {
        return std::find(columns.begin(), columns.end(), QLatin1String(column)) == columns.end();
    };
    // "arrived" stands for all the members added before sent_bytes. A table just created above
    // lacks both as well, so a first start also takes the fill branch, over no rows.
    const bool keysLacking = lacks("arrived");
    const bool countLacking = lacks("sent_bytes");
    for (const char* column : kKeyColumns) {
        if (lacks(column)) {
            // SQLite adds a NOT NULL column to an existing table only with a default that is not
            // NULL. Only promsgid holds text.
            const std::string sql = std::string("ALTER TABLE pushes ADD COLUMN ") + column +
                                    (column == std::string("promsgid") ? " TEXT NOT NULL DEFAULT ''"
                                                                       : " INTEGER NOT NULL DEFAULT 0");
            database.execute(sql.c_str());
        }
    }
    // Before the members are filled in below: the count follows them.
    for (const char* sql : kSentTotals) {
        // The triggers add differences: a row inserted with 9 bytes makes the total 9, replacing
        // it with one of 4 adds 4 - 9 = -5 and leaves 4, and deleting it leaves 0.
        database.execute(sql);
    }
    if (keysLacking) {
        // Kept by a server that read its pushes into memory: the members are filled in once.
        std::vector<Stored> rows;
        // The rows are gathered first and written afterwards, so that the table is not changed
        // under a running SELECT.
        database.query("SELECT owner, position, push FROM pushes",
                       [&rows](SQLite::Statement& row) { rows.push_back(storedOf(row)); });
        for (const Stored& row : rows) {
            // Writes sent_bytes along with the other members, which is why the count needs no
            // separate fill in this branch.
            replace(row);
        }
    } else if (countLacking) {
        // Kept by a server that counted a user's sent bytes by reading the messages: the count of
        // each message the owner sent is filled in once.
        std::vector<Stored> rows;
        // The code and guid columns are already filled here, so they can pick the rows. The others
        // keep the default 0, which is what keysOf would give them.
        database.query("SELECT owner, position, push FROM pushes WHERE code = 5 AND guid = owner",
                       [&rows](SQLite::Statement& row) { rows.push_back(storedOf(row)); });
        for (const Stored& row : rows) {
            database.execute("UPDATE pushes SET sent_bytes = ? WHERE owner = ? AND position = ?",
                             keysOf(row.owner, row.push).sentBytes, row.owner, row.position);
        }
    }
    // The indexes name columns that may only have been added above, so they come last. Most put
    // the columns compared for equality first and the one that is ranged over or sorted after
    // them: here owner and code are fixed and version is walked in order, as afterVersion needs.
    database.execute("CREATE INDEX IF NOT EXISTS pushes_by_version ON pushes (owner, code, version)");
    database.execute("CREATE INDEX IF NOT EXISTS pushes_by_conversation ON pushes (owner, code, gid, msgid)");
    database.execute("CREATE INDEX IF NOT EXISTS pushes_by_sender ON pushes (owner, gid, guid)");
    database.execute("CREATE INDEX IF NOT EXISTS pushes_by_guid ON pushes (owner, promsgid)");
    database.execute("CREATE INDEX IF NOT EXISTS pushes_by_msgid ON pushes (msgid)");
    database.execute("CREATE INDEX IF NOT EXISTS pushes_not_arrived ON pushes (owner, code, arrive_group, "
                     "arrived, msgid)");
}

// The new position is one past the owner's highest: 0 for the first push, and 3 after 0, 1 and 2.
// Each owner's positions count separately.
void PushStore::add(qint64 owner, const QJsonObject& push) {
    qint64 position = 0;
    m_database->query(
        "SELECT position FROM pushes WHERE owner = ? ORDER BY position DESC LIMIT 1",
        [&position](SQLite::Statement& row) { position = row.getColumn(0).getInt64() + 1; }, owner);
    const Keys keys = keysOf(owner, push);
    m_database->execute(
        "INSERT INTO pushes (owner, position, push, code, version, msgid, gid, guid, promsgid, "
        "arrive_group, arrived, sent_bytes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        owner, position, jsonText(push), keys.code, keys.version, keys.msgid, keys.gid, keys.guid,
        keys.promsgid, keys.group, keys.arrived, keys.sentBytes);
}

// The members are worked out again from the edited JSON, so a changed "state" or "content" reaches
// its column, and the byte total through the trigger. Owner and position only say which row to
// write; if no row has them, nothing is stored.
void PushStore::replace(const Stored& stored) {
    const Keys keys = keysOf(stored.owner, stored.push);
    m_database->execute(kUpdateKeys, jsonText(stored.push), keys.code, keys.version, keys.msgid, keys.gid,
                        keys.guid, keys.promsgid, keys.group, keys.arrived, keys.sentBytes, stored.owner,
                        stored.position);
}

std::vector<QJsonObject> PushStore::all(qint64 owner) const {
    std::vector<QJsonObject> pushes;
    // forEach takes owner 0 as every owner, and so does this method.
    forEach(owner, [&pushes](const Stored& stored) { pushes.push_back(stored.push); });
    return pushes;
}

std::vector<QJsonObject> PushStore::fromPosition(qint64 owner, qint64 position, qint64 limit) const {
    std::vector<QJsonObject> pushes;
    // Seeks to the position in the primary key instead of skipping rows with OFFSET, so a late
    // page costs no more than an early one. SQLite takes a negative limit as no limit.
    m_database->query(
        "SELECT push FROM pushes WHERE owner = ? AND position >= ? ORDER BY position LIMIT ?",
        [&pushes](SQLite::Statement& row) { pushes.push_back(pushOf(row.getColumn(0))); }, owner, position,
        limit);
    return pushes;
}

std::vector<QJsonObject> PushStore::afterVersion(qint64 owner, qint64 version,
                                                 const std::vector<qint64>& codes, int limit) const {
    // One indexed range per code, merged: a single query over all the codes would sort every
    // push past the version before taking the first few.
    std::vector<std::pair<qint64, QJsonObject>> found; // version, push
    // A code given twice would otherwise be queried twice and its pushes returned twice.
    std::vector<qint64> asked = codes;
    std::sort(asked.begin(), asked.end());
    asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
    for (const qint64 code : asked) {
        // Each code fetches up to the full limit, since the lowest versions may all belong to one
        // code. With limit 3, versions 11, 14, 17 of one code and 12, 13, 20 of another merge to
        // 11, 12, 13.
        m_database->query(
            "SELECT version, push FROM pushes WHERE owner = ? AND code = ? AND version > ? "
            "ORDER BY version LIMIT ?",
            [&found](SQLite::Statement& row) {
                found.emplace_back(row.getColumn(0).getInt64(), pushOf(row.getColumn(1)));
            },
            owner, code, version, qint64(limit));
    }
    // Being stable, the sort leaves pushes of equal version in ascending order of code, the order
    // they were fetched in.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<QJsonObject> pushes;
    for (size_t i = 0; i < found.size() && i < size_t(limit); ++i) {
        pushes.push_back(found[i].second);
    }
    return pushes;
}

std::vector<QJsonObject> PushStore::beforeMsgid(qint64 owner, qint64 code, qint64 gid, qint64 anchor,
                                                qint64 limit) const {
    std::vector<QJsonObject> pushes;
    // Sorted downwards so that the limit keeps the msgids nearest the anchor: from 1 to 9 with
    // anchor 7 and limit 3 it takes 6, 5, 4, which the reverse below turns into 4, 5, 6.
    m_database->query(
        "SELECT push FROM pushes WHERE owner = ? AND code = ? AND gid = ? AND msgid < ? "
        "ORDER BY msgid DESC LIMIT ?",
        [&pushes](SQLite::Statement& row) { pushes.push_back(pushOf(row.getColumn(0))); }, owner, code, gid,
        anchor > 0 ? anchor : std::numeric_limits<qint64>::max(), limit);
    std::reverse(pushes.begin(), pushes.end());
    return pushes;
}

std::optional<QJsonObject> PushStore::sent(qint64 owner, const QString& promsgid) const {
    // The first copy answers retries. Not ordered in the query, which would walk every push of
    // the owner in stored order rather than look the guid up.
    std::optional<Stored> first;
    // The condition guid = owner leaves out pushes the owner received from others, even when they
    // carry the same promsgid.
    m_database->query(
        "SELECT owner, position, push FROM pushes WHERE owner = ? AND promsgid = ? AND guid = owner",
        [&first](SQLite::Statement& row) {
            Stored found = storedOf(row);
            // Rows may come in any order, so the lowest position seen so far is kept. Positions
            // are unique within an owner, so there are no ties.
            if (!first || found.position < first->position) {
                first = std::move(found);
            }
        },
        owner, promsgid);
    return first ? std::optional<QJsonObject>(first->push) : std::nullopt;
}

std::vector<PushStore::Stored> PushStore::chatCopies(qint64 msgid, qint64 sender, qint64 owner) const {
    std::vector<Stored> found;
    // The first ? is parameter 1, so ?2 and ?3 are the sender and the owner, each bound once
    // though named twice. A 0 makes its half of the OR true and switches that filter off.
    m_database->query(
        "SELECT owner, position, push FROM pushes WHERE msgid = ? AND code = 5 AND (?2 = 0 OR guid = ?2) "
        "AND (?3 = 0 OR owner = ?3) ORDER BY owner, position",
        [&found](SQLite::Statement& row) { found.push_back(storedOf(row)); }, msgid, sender, owner);
    return found;
}

std::vector<PushStore::Stored> PushStore::notArrived(qint64 owner, qint64 code, qint64 group,
                                                     qint64 maxMsgid) const {
    std::vector<Stored> found;
    // The msgid bound is inclusive. Each row comes with its owner and position, so a caller can
    // set the push's "state" and hand it to replace, which takes it out of this query's reach.
    m_database->query(
        "SELECT owner, position, push FROM pushes WHERE owner = ? AND code = ? AND arrive_group = ? "
        "AND arrived = 0 AND msgid <= ? ORDER BY position",
        [&found](SQLite::Statement& row) { found.push_back(storedOf(row)); }, owner, code, group, maxMsgid);
    return found;
}

bool PushStore::holdsGroup(qint64 owner, qint64 code, qint64 group) const {
    bool holds = false;
    // The callback runs only if a row is found, and one is enough. Arrived pushes count too,
    // unlike in notArrived.
    m_database->query(
        "SELECT 1 FROM pushes WHERE owner = ? AND code = ? AND arrive_group = ? LIMIT 1",
        [&holds](SQLite::Statement&) { holds = true; }, owner, code, group);
    return holds;
}

bool PushStore::holdsMessageFrom(qint64 owner, qint64 party) const {
    bool holds = false;
    // The party is both the conversation and the sender: for owner 1 and party 2, a row with gid 2
    // and guid 2 matches, while the owner's own message there, with guid 1, does not.
    m_database->query(
        "SELECT 1 FROM pushes WHERE owner = ? AND gid = ? AND guid = ? AND code = 5 LIMIT 1",
        [&holds](SQLite::Statement&) { holds = true; }, owner, party, party);
    return holds;
}

std::vector<qint64> PushStore::conversations(qint64 owner) const {
    // From one conversation to the next one up the index, rather than through every message.
    std::vector<qint64> groups;
    // Each step asks for the smallest gid above the last one. With gids 3, 3 and 8 it yields 3, 8
    // and then NULL, because MIN over no rows is NULL; that NULL stops the recursion and is
    // filtered out at the end.
    m_database->query(
        "WITH RECURSIVE next(gid) AS ("
        "SELECT MIN(gid) FROM pushes WHERE owner = ?1 AND code = 5 "
        "UNION ALL SELECT (SELECT MIN(gid) FROM pushes WHERE owner = ?1 AND code = 5 AND gid > next.gid) "
        "FROM next WHERE next.gid IS NOT NULL) "
        "SELECT gid FROM next WHERE gid IS NOT NULL",
        [&groups](SQLite::Statement& row) { groups.push_back(row.getColumn(0).getInt64()); }, owner);
    return groups;
}

qint64 PushStore::sentContentBytes(qint64 owner) const {
    // Stays 0 for an owner without a row in sent_totals, which the triggers make only once a push
    // with sent bytes is stored.
    qint64 bytes = 0;
    m_database->query(
        "SELECT bytes FROM sent_totals WHERE owner = ?",
        [&bytes](SQLite::Statement& row) { bytes = row.getColumn(0).getInt64(); }, owner);
    return bytes;
}

qint64 PushStore::highestMsgid() const {
    qint64 highest = 0;
    m_database->query("SELECT MAX(msgid) FROM pushes", [&highest](SQLite::Statement& row) {
        // MAX over an empty table still returns one row, holding NULL.
        if (!row.getColumn(0).isNull()) {
            highest = row.getColumn(0).getInt64();
        }
    });
    return highest;
}

void PushStore::forEach(qint64 owner, const std::function<void(const Stored&)>& visit) const {
    // Each push is parsed and visited while the query is still running, so the rows are not
    // gathered in memory first.
    const auto read = [&visit](SQLite::Statement& row) { visit(storedOf(row)); };
    if (owner == 0) {
        m_database->query("SELECT owner, position, push FROM pushes ORDER BY owner, position", read);
    } else {
        m_database->query("SELECT owner, position, push FROM pushes WHERE owner = ? ORDER BY position", read,
                          owner);
    }
}
