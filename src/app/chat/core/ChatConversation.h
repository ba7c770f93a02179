#pragma once

#include "RVMessageKind.h"
#include "WQSendStateTracker.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>

struct RVContactItem;
struct RVMessageItem;
class WQSendMessageManager;

// One open conversation, apart from any widget: its rows in order (time rows between messages
// more than 120 s apart), how far its history is loaded, its unread messages and the reports of
// what the user has read, its draft, and the sending of new messages. New messages are made and
// stored here (the guid is born here) and handed to the send line; what the send line reports
// comes back as row changes. Any number of observers may follow a conversation, and any number
// of conversations may be open at once: each follows only its own messages.
//
// Rows are read and changed on the main thread; paging and the read scan also take rowsLock().
// Changes the conversation makes itself are announced by its signals; setRows() is silent, its
// caller shows the rows it set.
class ChatConversation : public QObject {
    Q_OBJECT
public:
    using Message = std::shared_ptr<RVMessageItem>;
    using MessageList = QList<Message>;
    using ResendResult = WQSendStateTracker::ResendResult;

    // Follows the shared send line.
    explicit ChatConversation(QObject* parent = nullptr);
    ChatConversation(WQSendMessageManager& sendLine, QObject* parent);
    ~ChatConversation() override;

    // ---- Which conversation ----
    [[nodiscard]] const std::shared_ptr<RVContactItem>& chatUser() const { return m_chatUser; }
    void setChatUser(std::shared_ptr<RVContactItem> user);
    // 1 one-to-one, 2 group.
    [[nodiscard]] qint64 chatType() const { return m_chatType; }
    void setChatType(qint64 chatType);
    // The conversation id: the chat user's groupId in both chat types; 0 without a user.
    [[nodiscard]] qint64 chatId() const;

    // ---- Rows ----
    [[nodiscard]] const MessageList& rows() const { return m_rows; }
    [[nodiscard]] std::recursive_mutex& rowsLock() const { return m_rowsLock; }
    void setRows(MessageList rows);
    // Whether a message with the guid is shown (time rows aside).
    [[nodiscard]] bool contains(const Message& message) const;
    // Index of the first row with the guid; -1 for an empty or absent guid.
    [[nodiscard]] int indexOfGuid(const QString& guid) const;
    [[nodiscard]] MessageList selectedMessages() const;
    // A page comes newest first and goes out oldest first with time rows.
    [[nodiscard]] static MessageList withTimeRows(const MessageList& newestFirst);
    // Whether a message at time needs a time row after a message at previousTime (0: none).
    [[nodiscard]] static bool needsTimeRow(qint64 previousTime, qint64 time);

    // A message at the end, after a time row when one is due; mine: the user's own.
    void append(const Message& message, bool mine);
    // Messages of a sync at the end; ones already shown only take their read state.
    void appendSynced(const MessageList& messages);
    // Deletes a stored message and its row, with the time rows it leaves alone.
    void remove(const Message& message);
    // The same for a message of mine that did not go: out of the send lines too, and a picked
    // document's copy with it (never the person's own file).
    void removeUnsent(const Message& message);
    // A finished voice recording takes its placeholder's row; false when it has none.
    bool replaceVoice(const Message& message);
    // The user recalls the row's message: it becomes the recall notice, stored and shown.
    void recall(int row);
    // The same for a message no open row shows any more: only its stored row changes.
    static void recallStored(const QString& guid);
    // A recall notice from the server replaces every row of its message.
    void applyRecallNotice(const Message& notice);

    // ---- History paging state ----
    // How many stored messages are loaded: the offset of the next local page.
    [[nodiscard]] qint64 loadedCount() const { return m_loadedCount; }
    void setLoadedCount(qint64 count) { m_loadedCount = count; }
    // The store holds no older message of the conversation.
    [[nodiscard]] bool storeDry() const { return m_storeDry; }
    void setStoreDry(bool dry) { m_storeDry = dry; }
    // Received messages not yet seen when the conversation opened.
    [[nodiscard]] const MessageList& unreadMessages() const { return m_unreadMessages; }
    // Rows of the store for a fresh start: the unsent ones, then firstPage; unread ones noted.
    void startFromStore(const MessageList& firstPage);

    // ---- Read reporting ----
    // Everything that tells the server and the chat list what the user has read is here.
    // A received message the user has seen or heard is read: one-to-one chats only. Answers
    // whether it was newly marked.
    bool markRead(const Message& message);
    // Whether rows that come on screen count as seen: while the conversation is shown.
    [[nodiscard]] bool readsShownRows() const { return m_readsShownRows; }
    void setReadsShownRows(bool reads) { m_readsShownRows = reads; }
    // Whether the person can see the conversation, asked as messages arrive (the screen gives the
    // rule its desktop notifications follow; without one, always). A received message that
    // arrives while they cannot is unseen until its row comes on screen while they can; it stays
    // unread in the chat list, the store and on the server whatever the conversation reports.
    void setSeenRule(std::function<bool()> personSeesIt) { m_personSeesIt = std::move(personSeesIt); }
    [[nodiscard]] int unseenCount() const { return int(m_unseenMsgids.size()); }
    // A row came on screen: it is no longer unseen, and its message is read while
    // readsShownRows(), time rows and voice excepted (a voice is read when played).
    bool markShownRowRead(const Message& row);
    // Reports the conversation read up to the newest of its last rows, or while some are unseen,
    // only up to the row before the first of them; the report goes out on the global queue and
    // outlives the conversation, only a change of account drops it. Read in full, the row's
    // count and the messages' viewed marks are written there too, off the main thread.
    void reportReadUpToRows();
    // The same at once, without a scan (the process is ending): while some rows are unseen,
    // nothing is reported.
    void reportReadNow();
    // Every stored message of the conversation counts as viewed, the unseen ones excepted.
    void markAllViewed();
    // Clears the conversation's unread count and reports it arrived up to msgid; callable from
    // any thread, the read notification is always posted on the main thread.
    static void reportRead(qint64 chatId, qint64 msgid);

    // ---- Draft ----
    // The chat-list row the conversation leaves: the draft text, or else its last message.
    // Written on the global queue; then, back on the main thread, `written` runs while this
    // conversation lives. voiceMode: the bar was left on the voice button.
    void saveDraft(const QString& text, bool voiceMode, std::function<void()> written = {});
    // The same, written at once.
    void writeDraftNow(const QString& text, bool voiceMode);
    // The draft the conversation was left with, or an empty text.
    [[nodiscard]] QString storedDraft() const;

    // ---- Sending ----
    // Each makes and stores the message, shows it and hands it to the send line; null when the
    // conversation has no user.
    Message sendText(const QString& content);
    Message sendFile(RVMessageKind type, const QString& filename, const QString& path, qint64 size, int width,
                     int height, const QString& localIdentifier = {}, bool isOriginal = false);
    Message sendLocation(double latitude, double longitude, const QString& name, const QString& address);
    // A stored message's content once more, to this conversation.
    Message sendCopyOf(const RVMessageItem& source);
    // A message made and stored elsewhere (a finished voice recording): shown and sent.
    void send(const Message& message);
    // A failed bubble's resend: queued again unless a picture's or video's file is gone.
    ResendResult resend(const Message& message);
    // A video bubble's cancel while it is not sent, a file's until it has its address; false for
    // anything else.
    bool cancel(const Message& message);

    // What follows the send line for this conversation; tests tell it outcomes directly.
    [[nodiscard]] WQSendMessageManagerDelegate& sendLineObserver() { return m_sendStates; }

    static constexpr qint64 kTimeRowGap = 120;
    inline static const QString kRevokedByMe = QStringLiteral("你撤回了一条消息");

signals:
    // Rows first .. first + count - 1 were added at the end.
    void rowsAppended(int first, int count, bool mine);
    // A sync's messages were added; received: how many of them are not the user's.
    void rowsSynced(qint64 received);
    void rowsRemoved();
    // The row's message changed state; showFullProgress: its upload bar should read 0.99.
    void rowStateChanged(int row, bool showFullProgress);
    // The row holds another message (a finished recording in its placeholder's row).
    void rowReplaced(int row);
    void rowsChanged(const QList<int>& rows);
    void rowRecalled(int row);
    // Upload progress for a row; the row itself is unchanged.
    void rowProgress(int row, double progress);
    // A message of this conversation that no row shows changed state: the first page is stale.
    void firstPageNeeded();
    // A message of this conversation failed because the server refused it or its file, for this
    // reason (the server's words).
    void sendRefused(const QString& reason);
    // A message resent from its row went (sent) or failed again; the row shows it already.
    void resendEnded(int row, bool sent);

private:
    void appendRows(const MessageList& added, bool mine);
    void noteArrived(const MessageList& added);
    // The lowest unseen message id, or 0 when none is.
    [[nodiscard]] qint64 firstUnseenMsgid() const;

    WQSendMessageManager& m_sendLine;
    std::shared_ptr<RVContactItem> m_chatUser;
    qint64 m_chatType = 0;
    MessageList m_rows;
    mutable std::recursive_mutex m_rowsLock;
    qint64 m_loadedCount = 0;
    bool m_storeDry = false;
    bool m_readsShownRows = false;
    std::function<bool()> m_personSeesIt;
    QSet<qint64> m_unseenMsgids; // received while the window was unseen, not on screen since
    MessageList m_unreadMessages;
    WQSendStateTracker m_sendStates;
};
