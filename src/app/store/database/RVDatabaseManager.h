#pragma once

#include "RVAccount.h"
#include "RVChatListItem.h"
#include "RVContactItem.h"
#include "RVContactListBranchItem.h"
#include "RVMessageItem.h"
#include "RVMessageReadRecordItem.h"
#include "RVNoticeMessageItem.h"
#include "RVSyncTimeItem.h"
#include "UserSession.h"
#include "WQEmoji.h"
#include "orm/Database.h"
#include "orm/Table.h"

#include <QString>

#include <memory>
#include <mutex>

// The two databases of the client: "CommonDB" (accounts, shared by every user of the device)
// and the signed-in user's "UserDB" under Documents/<uid>. The per-user database opens on its
// first access after openUserDatabaseForUid() and closes with closeUserTableDatabase(); both
// run under one lock, and closing waits for a running batch. A write after the close finds
// no database and is dropped with a warning, never written into the next user's file.
// A database that SQLite finds damaged, when it opens or in any later statement, is moved
// aside (kept, with its journals) and replaced by an empty one; the matching notification of
// RVDatabaseNotifications.h tells the rest of the app, once per replacement. A per-user file
// that opens without the message table (an empty one included) is a new store, no damage.
class RVDatabaseManager {
public:
    static RVDatabaseManager& sharedManager();

    // Called by the account manager at login: the per-user database of this uid opens on the
    // next access (no file is made before). Switching to another uid closes the open one.
    static void openUserDatabaseForUid(int uid);
    // Called by the account manager when the account is closed (logout, forced logout).
    static void closeUserTableDatabase();

    static orm::Table<RVAccount> commonTableOfAccount();
    static orm::Table<RVSyncTimeItem> userTableOfSyncTime();
    static orm::Table<RVContactListBranchItem> userTableOfContactBranch();
    static orm::Table<RVContactItem> userTableOfContactList();
    static orm::Table<RVMessageItem> userTableOfMessage();
    static orm::Table<RVNoticeMessageItem> userTableOfNoticeMessage();
    static orm::Table<RVMessageReadRecordItem> userTableOfReadRecord();
    static orm::Table<RVChatListItem> userTableOfChatList();
    static orm::Table<WQEmoji> userTableOfRecentEmoji();

    // The same tables on a given connection: a batch uses the connection it holds, so its
    // statements stay inside its transaction whatever happens to the manager meanwhile.
    static orm::Table<RVSyncTimeItem> syncTimeTable(const std::shared_ptr<orm::Database>& database);
    static orm::Table<RVContactListBranchItem>
    contactBranchTable(const std::shared_ptr<orm::Database>& database);
    static orm::Table<RVContactItem> contactListTable(const std::shared_ptr<orm::Database>& database);
    static orm::Table<RVMessageItem> messageTable(const std::shared_ptr<orm::Database>& database);
    static orm::Table<RVNoticeMessageItem> noticeTable(const std::shared_ptr<orm::Database>& database);
    static orm::Table<RVMessageReadRecordItem>
    readRecordTable(const std::shared_ptr<orm::Database>& database);
    static orm::Table<RVChatListItem> chatListTable(const std::shared_ptr<orm::Database>& database);
    static orm::Table<WQEmoji> recentEmojiTable(const std::shared_ptr<orm::Database>& database);

    // Set when the user's database was replaced by an empty one, or opened as a file without
    // the message table (new, or emptied by a full disk or a copy cut short), until whoever
    // fetches the history again says it has started over: a sync position kept elsewhere
    // describes another store. Kept on disk: the notification can come before anyone listens,
    // or the process can end before it is heard. Asking about the signed-in user opens the store.
    [[nodiscard]] static bool userStoreAwaitsHistory(qint64 uid);
    static void userStoreHistoryRequested(qint64 uid);

    // The per-user database for a batch; null (with a warning) while nobody is signed in.
    static std::shared_ptr<orm::Database> userDatabaseForTransactionUse();
    // Runs body in one transaction of the per-user database, handing it that connection;
    // false when there is none or the body asks for a roll-back.
    static bool runUserTransaction(const std::function<bool(const std::shared_ptr<orm::Database>&)>& body);
    // The same, for work that belongs to a session: nothing is written once that session has
    // ended. The check runs inside the transaction, so a logout cannot slip between it and the
    // writes (closing the store waits for the transaction).
    static bool
    runUserTransactionForSession(UserSession::Token session,
                                 const std::function<bool(const std::shared_ptr<orm::Database>&)>& body);

    [[nodiscard]] QString commonDatabasePath() const;
    [[nodiscard]] QString userDatabasePath() const;
    std::shared_ptr<orm::Database> commonDatabase();
    std::shared_ptr<orm::Database> userDatabase();
    void closeUserDB();
    // False when the common database cannot be written (a read-only or missing home, a file
    // that could not be replaced): a login could not be kept.
    [[nodiscard]] bool isCommonDatabaseWritable();
    // The common database stays open for the life of the process; only a change of the home
    // folder (tests) closes it, so the next access opens the new home's file.
    void closeCommonDB();

private:
    RVDatabaseManager() = default;
    // Signs the store in as uid (0: nobody) and closes the open per-user database; the close
    // waits for a running batch, outside the manager's lock, because the batch's statements may
    // still ask the manager for tables.
    void switchUser(int uid);
    void createUserTables(const std::shared_ptr<orm::Database>& database) const;
    // Opens the file at path; a damaged one is moved aside first and *recovered is set.
    static std::shared_ptr<orm::Database> openHealthy(const QString& path, bool* recovered);
    // Opens the signed-in user's file (nobody signed in: null); recovered says the previous one
    // was damaged and moved aside, which is announced once the new one is ready.
    std::shared_ptr<orm::Database> openUserLocked(bool recovered);

    mutable std::mutex m_mutex; // guards the two connections and the open uid
    std::shared_ptr<orm::Database> m_common;
    std::shared_ptr<orm::Database> m_user;
    bool m_retiringUser = false; // a damaged m_user is being closed and moved aside
};
