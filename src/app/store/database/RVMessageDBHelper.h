#pragma once

#include "RVMessageItem.h"
#include "RVMessagePage.h"
#include "UserSession.h"
#include "orm/InsertOutcome.h"

#include <QString>

#include <limits>
#include <memory>
#include <vector>

// Every read and write of "MessageTable" of the signed-in user. Rows are found by guid.
// Without a signed-in user every call returns false, null, 0 or an empty list.
class RVMessageDBHelper {
public:
    static bool insertMessage(const RVMessageItem& message);
    // Stores a message unless one with its guid is stored already (that one stays as it is):
    // the look-up and the insert of a received message in one statement.
    static orm::InsertOutcome insertMessageIfNew(const RVMessageItem& message);
    // One transaction. A message that cannot be stored (its guid is stored already) is
    // skipped and the others are committed; skipped receives the indexes of those left out.
    // Returns whether the transaction committed.
    static bool insertMessages(const RVMessageList& messages, std::vector<size_t>* skipped = nullptr);
    static bool deleteAllMessages();
    // A server that started its history over: every stored message stays, but the versions of
    // the old history no longer say where the sync stands, so they are dropped (0).
    static bool forgetVersions();
    static bool deleteMessageWithGuid(const QString& guid);
    // guids joined by ",".
    static bool deleteMessagesWithGuids(const QString& guids);

    static bool updateMessageUrl(const QString& url, const QString& guid);
    // The file a message sends, once made: its path, size, name, picture size and duration.
    static bool updateMessageFilepath(const RVMessageItem& message);
    static bool updateMessageRevoke(const RVMessageItem& message);
    static bool updateMessageStatus(RVMessageStatus status, const QString& guid);
    static bool updateMessageSuccess(const RVMessageItem& message, const QString& guid);
    // Every message not sent (queued, sending, failed) becomes failed, and so does the state
    // that a chat-list row shows of such a last message, in one transaction.
    static bool updateSendingMessageFail();
    static bool updateVoiceTranslateText(const RVMessageItem& message);
    // Received messages of the chat become viewed; own messages are left alone.
    static bool updateMessagesViewedWithChatId(qint64 chatId);
    // The same for those up to and including message id upToMsgid.
    static bool updateMessagesViewedWithChatId(qint64 chatId, qint64 upToMsgid);
    // A conversation read: its chat-list row's unread count and mark cleared and its received
    // messages viewed, in one transaction, unless the session has ended. Each of those rows is
    // rewritten whole however long its text, so a read report makes these writes on a worker.
    static bool updateConversationReadForSession(UserSession::Token session, qint64 chatId);
    static bool updateAudioMessageFilepath(const QString& path, double duration, const QString& guid);
    static bool updateMessagesReadStatusWithChatId(qint64 chatId, qint64 readTime,
                                                   const std::vector<qint64>& msgids);
    // One transaction; the first failure rolls back the whole batch. A received message that its
    // conversation's row counted (neither viewed nor read) and that becomes read here is taken
    // off that count, so a row counts what is unread; lowered receives those conversations.
    static bool updateMessagesRead(const RVMessageList& messages, std::vector<qint64>* lowered = nullptr);

    [[nodiscard]] static std::shared_ptr<RVMessageItem> selectMessageWithGuid(const QString& guid);
    // The newest received, sent message of the chat, without its texts (content, content
    // parameters, voice text): for its ids and state, never to be written back whole.
    [[nodiscard]] static std::shared_ptr<RVMessageItem> selectLocalMaxMessageIdWithChatId(qint64 chatId);
    // Sync points: taken from received, sent messages only; 0 when there are none. Versions
    // above upTo are left out.
    [[nodiscard]] static qint64 selectLocalMaxVersion(qint64 upTo = std::numeric_limits<qint64>::max());
    [[nodiscard]] static qint64 selectLocalMaxMessageId();
    // The chat's messages not viewed yet, newest first, without their texts (as above).
    [[nodiscard]] static RVMessageList selectUnViewMessageListWithChatId(qint64 chatId);
    [[nodiscard]] static RVMessageList selectUnSuccessMessageListWithChatId(qint64 chatId);
    // The chat's received messages up to and including upToMsgid that are not read yet and are
    // read by being seen: voice messages (read once played) and recall notes are left out. Oldest
    // first, without their texts (as above).
    [[nodiscard]] static RVMessageList selectUnreadSeenMessagesWithChatId(qint64 chatId, qint64 upToMsgid);
    // One page of at most 20: unsent first, then newest msgid, then newest time, then the
    // latest stored. The rows skipped are read too, so a deep offset costs its depth.
    [[nodiscard]] static RVMessageList selectMessageListWithChatId(qint64 chatId, qint64 offset);
    // The same order and page size, starting behind after (at the top without it): the cost of
    // a page does not grow with its depth.
    [[nodiscard]] static RVMessagePage
    selectMessagePageWithChatId(qint64 chatId, const std::optional<RVMessagePageKey>& after);
    [[nodiscard]] static RVMessageList selectLocalMessagesWithGuids(const QString& guids);
    [[nodiscard]] static RVMessageList selectMessagesBiggerThanMsgid(qint64 msgid, qint64 chatId);
    [[nodiscard]] static RVMessageList selectFileMessages();

    static constexpr qint64 kPageSize = 20;
};
