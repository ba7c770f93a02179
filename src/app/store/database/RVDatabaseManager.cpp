/*
 * Holds the connections to the common database and to the signed-in user's database, and hands out
 * tables bound to them. A request for a user table goes through userDatabase(), which returns the
 * open connection or, under the mutex, opens the file of the current uid and creates its tables.
 * Connections are swapped under that mutex but closed after it is released. A damaged file is
 * closed, moved aside and replaced by an empty one. A new or replaced user store also leaves a
 * mark in UserDefaults, which stays until userStoreHistoryRequested() removes it.
 */
#include "RVDatabaseManager.h"

#include "Dispatch.h"
#include "Log.h"
#include "NotificationCenter.h"
#include "RVDatabaseNotifications.h"
#include "RVDatabaseQuarantine.h"
#include "RVFileManagerHelper.h"
#include "RVSignedInUser.h"
#include "UserDefaults.h"

namespace {

const QString kAccountTable = QStringLiteral("AccountTable");
const QString kSyncTimeTable = QStringLiteral("SyncTimeTable");
const QString kContactBranchTable = QStringLiteral("ContactBranchTable");
const QString kContactListTable = QStringLiteral("ContactListTable");
const QString kMessageTable = QStringLiteral("MessageTable");
const QString kNoticeTable = QStringLiteral("NoticeTable");
const QString kReadRecordTable = QStringLiteral("ReadRecordTable");
const QString kChatListTable = QStringLiteral("ChatListTable");
const QString kRecentEmojiTable = QStringLiteral("RecentEmojiTable");
// Suffixes only: the dropped index is named after the table as well, as in
// "MessageTable_chatIdIndex".
const QString kRetiredMessageIndexes[] = {QStringLiteral("_chatIdIndex"), QStringLiteral("_guidIndex")};

template <class T>
orm::Table<T> tableOn(const std::shared_ptr<orm::Database>& database, const QString& name) {
    // Without a connection the caller gets a default-made table bound to nothing, so the accessors
    // below can pass on a null database unchecked.
    if (!database) {
        return {};
    }
    return orm::Table<T>(database, name, T::binding());
}

template <class T>
void createLogged(const std::shared_ptr<orm::Database>& database, const QString& name, const char* failure) {
    // A failure is logged and goes no further, so the tables after this one are still attempted.
    if (!tableOn<T>(database, name).create()) {
        logError(QString::fromLatin1(failure));
    }
}

// One mark per user, for example "kUserStoreAwaitsHistory_42". It lives outside the database, so
// it survives the file being moved aside.
QString awaitsHistoryKey(qint64 uid) {
    return QStringLiteral("kUserStoreAwaitsHistory_%1").arg(uid);
}

// A file without the message table holds none of the history: a new store, or the empty file
// that a full disk or a copy cut short leaves behind (SQLite opens it as an empty database).
bool isNewStore(const std::shared_ptr<orm::Database>& database) {
    // The callback runs for a row found, so no row leaves this false. The question has to come
    // before createUserTables(), which makes the very table looked for.
    bool found = false;
    database->query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"),
                    {kMessageTable}, [&found](const orm::SqlRow&) { found = true; });
    return !found;
}

void markAwaitsHistory(qint64 uid) {
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setBool(awaitsHistoryKey(uid), true);
    defaults.synchronize();
}

void announce(const QString& name, const QVariant& object = {}) {
    // Callers hold m_mutex, which is not recursive. Posting later on the main thread lets an
    // observer call back into the manager without blocking on a lock its own caller holds.
    dispatch::mainAsync([name, object] { NotificationCenter::defaultCenter().post(name, object); });
}

} // namespace

RVDatabaseManager& RVDatabaseManager::sharedManager() {
    static RVDatabaseManager instance;
    return instance;
}

void RVDatabaseManager::openUserDatabaseForUid(int uid) {
    // Signing in the uid that is already set keeps its open connection; a switch would close it
    // for nothing.
    if (RVSignedInUser::uid() != uid) {
        sharedManager().switchUser(uid);
    }
}

void RVDatabaseManager::closeUserTableDatabase() {
    sharedManager().switchUser(0);
}

void RVDatabaseManager::switchUser(int uid) {
    std::shared_ptr<orm::Database> closing;
    {
        // The uid and the connection change together, so a first access racing with the
        // switch opens either nothing or the new user's file, never the old one again.
        std::lock_guard lock(m_mutex);
        RVSignedInUser::setUid(uid);
        closing = std::move(m_user);
        m_user.reset();
    }
    // The old connection is reachable only through this local now, so another thread can already
    // open the new user's file while this close waits for a batch.
    if (closing) {
        closing->close();
    }
}

QString RVDatabaseManager::commonDatabasePath() const {
    return RVFileManagerHelper::pathForDocumentsDirectory() + QStringLiteral("/CommonDB");
}

QString RVDatabaseManager::userDatabasePath() const {
    const int uid = RVSignedInUser::uid();
    // An empty path stands for nobody signed in. It differs from the path of any opened user file,
    // which the comparison in userDatabase() relies on.
    if (uid == 0) {
        return {};
    }
    return RVFileManagerHelper::documentsDirectoryWithUid(uid) + QStringLiteral("/UserDB");
}

// The result is never null, though it may be closed or unusable. *recovered is only ever set to
// true, never cleared, so a caller that passes in true keeps it.
std::shared_ptr<orm::Database> RVDatabaseManager::openHealthy(const QString& path, bool* recovered) {
    auto database = std::make_shared<orm::Database>(path);
    if (database->isOpen()) {
        // SQLite can open a file without reading its contents, so the probe comes before the
        // damage check; otherwise a broken file could pass as sound until a later statement.
        database->probe();
    }
    if (!database->isDamaged()) {
        return database; // sound, or unusable for another reason (a home that cannot be written)
    }
    // The connection is closed before the move, so the file and its journals are not in use while
    // they are renamed.
    database->close();
    if (RVDatabaseQuarantine::moveAside(path).isEmpty()) {
        return database; // stays closed: writes are dropped and the store reports itself unusable
    }
    *recovered = true;
    // The path is free again, so SQLite starts an empty database there.
    return std::make_shared<orm::Database>(path);
}

std::shared_ptr<orm::Database> RVDatabaseManager::commonDatabase() {
    // Held through the whole opening, so two threads asking first at once share one connection and
    // the tables are created once.
    std::lock_guard lock(m_mutex);
    if (!m_common) {
        RVFileManagerHelper::pathForDocumentsDirectoryWithPath(QString(), true);
        bool recovered = false;
        m_common = openHealthy(commonDatabasePath(), &recovered);
        createLogged<RVAccount>(m_common, kAccountTable, "RVAccount table ubs fail");
        if (recovered) {
            announce(RVCommonDatabaseDidRecoverNotification);
        }
    }
    return m_common;
}

bool RVDatabaseManager::isCommonDatabaseWritable() {
    // No null check is needed: commonDatabase() returns what openHealthy() made, and that is an
    // object even when the file could not be opened.
    return commonDatabase()->isWritable();
}

std::shared_ptr<orm::Database> RVDatabaseManager::userDatabase() {
    std::shared_ptr<orm::Database> damaged;
    {
        std::lock_guard lock(m_mutex);
        if (m_retiringUser) {
            return nullptr; // a damaged file is being taken out of service
        }
        // A damaged connection that is closed already could not be moved aside: it stays, dropping
        // writes, until the next sign-in tries again.
        if (m_user && (!m_user->isDamaged() || !m_user->isOpen())) {
            return m_user;
        }
        if (!m_user) {
            // Passing false means no earlier connection was retired; openHealthy() can still turn
            // it to true if the file proves damaged on opening.
            return openUserLocked(false);
        }
        // From here until the file has been moved, other callers get null. Without the flag they
        // would see an empty m_user and open the damaged file again during the close.
        m_retiringUser = true;
        damaged = std::move(m_user);
        m_user.reset();
    }
    // Waits for a batch running on the damaged connection, outside the lock: its statements may
    // still ask for tables (and get none meanwhile).
    damaged->close();
    std::lock_guard lock(m_mutex);
    // The flag drops under the same lock that covers the move and the reopening, so no other
    // thread can get in between them.
    m_retiringUser = false;
    const bool moved = !RVDatabaseQuarantine::moveAside(damaged->path()).isEmpty();
    // If uid 7's file was damaged and uid 9 signed in during the close, the paths differ. Uid 9's
    // store is not opened here: m_user is still null, since accesses were refused meanwhile, and
    // the next access opens it. Uid 7's next sign-in finds a new file.
    if (damaged->path() != userDatabasePath()) {
        return m_user; // another account signed in meanwhile
    }
    if (!moved) {
        // Put back closed and damaged, it is returned as it is by the check at the top, so the
        // move is not tried again on every access.
        m_user = damaged;
        return m_user;
    }
    return openUserLocked(true);
}

// The caller must hold m_mutex, and nothing called from here may take it again. The parameter is a
// local copy that openHealthy() may raise to true.
std::shared_ptr<orm::Database> RVDatabaseManager::openUserLocked(bool recovered) {
    const int uid = RVSignedInUser::uid();
    if (uid == 0) {
        return nullptr;
    }
    auto database = openHealthy(userDatabasePath(), &recovered);
    // Marked before the tables exist, so that a process ended in between finds the file new again.
    if (recovered || (database->isOpen() && isNewStore(database))) {
        logInfo(QStringLiteral("UserDB of %1 holds no history: it is fetched from the start").arg(uid));
        markAwaitsHistory(uid);
    }
    createUserTables(database);
    // Found damaged later (a corrupt page under an insert): taken out of service on the main
    // thread, where nothing holds the connection's lock.
    database->setDamageHandler([uid] {
        dispatch::mainAsync([uid] {
            // The uid is the one the connection was opened for, so a check queued before a change
            // of account does nothing. Otherwise userDatabase() finds the damaged connection and
            // replaces it; a second queued check finds the new one and just returns it.
            if (RVSignedInUser::uid() == uid) {
                sharedManager().userDatabase();
            }
        });
    });
    // Kept even when the opening failed, so later accesses return this same object and do not
    // retry the file each time.
    m_user = database;
    if (recovered) {
        announce(RVUserDatabaseDidRecoverNotification, QVariant::fromValue(qint64(uid)));
    }
    return m_user;
}

void RVDatabaseManager::createUserTables(const std::shared_ptr<orm::Database>& database) const {
    createLogged<RVSyncTimeItem>(database, kSyncTimeTable, "syncTimeResult table ubs fail");
    createLogged<RVContactListBranchItem>(database, kContactBranchTable,
                                          "contactBranchResult table ubs fail");
    createLogged<RVContactItem>(database, kContactListTable, "contactResult table ubs fail");
    createLogged<RVMessageItem>(database, kMessageTable, "chatMessageResult table ubs fail");
    // Files made by earlier versions still carry two indexes that duplicate others; every write
    // of a message paid for them.
    for (const QString& retired : kRetiredMessageIndexes) {
        // On a store that could not be opened there is nothing to drop, and the statements are
        // spared.
        if (!database->isOpen()) {
            break;
        }
        // IF EXISTS makes this a no-op on new files and on each later opening of an old one.
        database->execute(QStringLiteral("DROP INDEX IF EXISTS \"%1%2\"").arg(kMessageTable, retired));
    }
    createLogged<RVNoticeMessageItem>(database, kNoticeTable, "noticeResult table ubs fail");
    createLogged<RVMessageReadRecordItem>(database, kReadRecordTable, "readRecordResult table ubs fail");
    createLogged<RVChatListItem>(database, kChatListTable, "chatListResult table ubs fail");
    createLogged<WQEmoji>(database, kRecentEmojiTable, "emojiResult table ubs fail");
}

bool RVDatabaseManager::userStoreAwaitsHistory(qint64 uid) {
    if (uid <= 0) {
        return false;
    }
    if (uid == RVSignedInUser::uid()) {
        // Called for its side effect: opening a new or replaced file sets the mark read below, so
        // the order matters. Any other uid is answered from its stored mark alone, without opening
        // its file.
        sharedManager().userDatabase(); // whether the file is new is known once it is open
    }
    return UserDefaults::standard().boolForKey(awaitsHistoryKey(uid));
}

void RVDatabaseManager::userStoreHistoryRequested(qint64 uid) {
    UserDefaults& defaults = UserDefaults::standard();
    // The mark does not come back for the same file, because its message table exists by now and
    // isNewStore() no longer applies. Removing it before the history is requested would lose the
    // only record that it is due.
    defaults.removeObjectForKey(awaitsHistoryKey(uid));
    defaults.synchronize();
}

void RVDatabaseManager::closeUserDB() {
    // This signs the user out as well as closing the file: with uid 0, userDatabase() returns null
    // until the next openUserDatabaseForUid().
    switchUser(0);
}

void RVDatabaseManager::closeCommonDB() {
    std::shared_ptr<orm::Database> closing;
    {
        std::lock_guard lock(m_mutex);
        // The member is emptied under the lock and the close follows outside it, as in
        // switchUser(); the next commonDatabase() call opens the file anew.
        closing = std::move(m_common);
        m_common.reset();
    }
    if (closing) {
        closing->close();
    }
}

orm::Table<RVAccount> RVDatabaseManager::commonTableOfAccount() {
    return tableOn<RVAccount>(sharedManager().commonDatabase(), kAccountTable);
}

orm::Table<RVSyncTimeItem> RVDatabaseManager::userTableOfSyncTime() {
    // Each userTableOf accessor looks up the connection at the call, so two calls may land on
    // different stores when the user changes in between. Keep one handle for statements that
    // belong together.
    return syncTimeTable(sharedManager().userDatabase());
}
orm::Table<RVContactListBranchItem> RVDatabaseManager::userTableOfContactBranch() {
    return contactBranchTable(sharedManager().userDatabase());
}
orm::Table<RVContactItem> RVDatabaseManager::userTableOfContactList() {
    return contactListTable(sharedManager().userDatabase());
}
orm::Table<RVMessageItem> RVDatabaseManager::userTableOfMessage() {
    return messageTable(sharedManager().userDatabase());
}
orm::Table<RVNoticeMessageItem> RVDatabaseManager::userTableOfNoticeMessage() {
    return noticeTable(sharedManager().userDatabase());
}
orm::Table<RVMessageReadRecordItem> RVDatabaseManager::userTableOfReadRecord() {
    return readRecordTable(sharedManager().userDatabase());
}
orm::Table<RVChatListItem> RVDatabaseManager::userTableOfChatList() {
    return chatListTable(sharedManager().userDatabase());
}
orm::Table<WQEmoji> RVDatabaseManager::userTableOfRecentEmoji() {
    return recentEmojiTable(sharedManager().userDatabase());
}

orm::Table<RVSyncTimeItem> RVDatabaseManager::syncTimeTable(const std::shared_ptr<orm::Database>& database) {
    // The name constants here are the ones createUserTables() uses, so a handle always addresses
    // the table made for its type.
    return tableOn<RVSyncTimeItem>(database, kSyncTimeTable);
}
orm::Table<RVContactListBranchItem>
RVDatabaseManager::contactBranchTable(const std::shared_ptr<orm::Database>& database) {
    return tableOn<RVContactListBranchItem>(database, kContactBranchTable);
}
orm::Table<RVContactItem>
RVDatabaseManager::contactListTable(const std::shared_ptr<orm::Database>& database) {
    return tableOn<RVContactItem>(database, kContactListTable);
}
orm::Table<RVMessageItem> RVDatabaseManager::messageTable(const std::shared_ptr<orm::Database>& database) {
    return tableOn<RVMessageItem>(database, kMessageTable);
}
orm::Table<RVNoticeMessageItem>
RVDatabaseManager::noticeTable(const std::shared_ptr<orm::Database>& database) {
    return tableOn<RVNoticeMessageItem>(database, kNoticeTable);
}
orm::Table<RVMessageReadRecordItem>
RVDatabaseManager::readRecordTable(const std::shared_ptr<orm::Database>& database) {
    return tableOn<RVMessageReadRecordItem>(database, kReadRecordTable);
}
orm::Table<RVChatListItem> RVDatabaseManager::chatListTable(const std::shared_ptr<orm::Database>& database) {
    return tableOn<RVChatListItem>(database, kChatListTable);
}
orm::Table<WQEmoji> RVDatabaseManager::recentEmojiTable(const std::shared_ptr<orm::Database>& database) {
    return tableOn<WQEmoji>(database, kRecentEmojiTable);
}

std::shared_ptr<orm::Database> RVDatabaseManager::userDatabaseForTransactionUse() {
    // Null also comes back while a damaged file is being retired, even though a user is signed in.
    auto database = sharedManager().userDatabase();
    if (!database) {
        logWarning(QStringLiteral("no user database: dropped a batch"));
    }
    return database;
}

bool RVDatabaseManager::runUserTransaction(
    const std::function<bool(const std::shared_ptr<orm::Database>&)>& body) {
    auto database = userDatabaseForTransactionUse();
    if (!database) {
        return false;
    }
    // The local pointer keeps the connection object alive until the transaction ends, even if
    // switchUser() drops the manager's own reference meanwhile.
    return database->runTransaction([&] { return body(database); });
}

bool RVDatabaseManager::runUserTransactionForSession(
    UserSession::Token session, const std::function<bool(const std::shared_ptr<orm::Database>&)>& body) {
    return runUserTransaction([&](const std::shared_ptr<orm::Database>& database) {
        // The connection alone cannot tell sessions apart: the same uid signing in again opens the
        // same file. The token has to be compared, before body writes anything.
        if (!UserSession::isCurrent(session)) {
            logWarning(QStringLiteral("a write of an ended session dropped"));
            // Returning false rolls back, so the caller sees the same result as when there is no
            // database.
            return false;
        }
        return body(database);
    });
}
