#pragma once

#include "RVMessageItem.h"
#include "RVMessagePage.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <atomic>
#include <functional>
#include <future>
#include <memory>

// What the history paging needs of the chat screen: the conversation, its rows and the loading
// header. Called on the main thread only.
class WQChatHistoryPagingHost {
public:
    using Message = std::shared_ptr<RVMessageItem>;
    using MessageList = QList<Message>;

    virtual ~WQChatHistoryPagingHost() = default;

    [[nodiscard]] virtual qint64 historyChatId() const = 0;
    // A group's history is not paged from the server.
    [[nodiscard]] virtual bool historyIsGroup() const = 0;
    // A copy of the rows shown, taken under the rows' lock.
    [[nodiscard]] virtual MessageList historyRows() const = 0;
    // Under the rows' lock, the rows become what `make` builds from the current ones.
    virtual void historyReplaceRows(const std::function<MessageList(const MessageList& now)>& make) = 0;
    // The store holds no older message of the conversation.
    [[nodiscard]] virtual bool historyStoreDry() const = 0;
    virtual void setHistoryStoreDry() = 0;
    virtual void historyStoredMessagesLoaded(qint64 count) = 0;
    // Older rows are in: the table keeps the reading position, or goes to the bottom.
    virtual void historyPageShown(bool scrollToBottom) = 0;
    // Nothing came: the loading header goes.
    virtual void historyLoadEnded() = 0;
    // The server has nothing older either: no more pulls, and the "no more" label.
    virtual void historyReachedStart() = 0;
};

// The chat's older history: pages of the local store (20 at a time, behind the oldest stored
// message shown), then pages of the server's record (15 at a time, one-to-one chats only). A
// page or reply of a conversation shown before is dropped. Owned by the screen; the store read
// runs on the global queue, everything else on the main thread.
class WQChatHistoryPaging : public QObject {
    Q_OBJECT
public:
    using Message = WQChatHistoryPagingHost::Message;
    using MessageList = WQChatHistoryPagingHost::MessageList;

    WQChatHistoryPaging(WQChatHistoryPagingHost* host, QObject* parent);

    // The conversation about to be shown: its newest stored page is read on a worker while the
    // screen builds its views. startConversation of that conversation takes the page, waiting
    // for it if the worker has begun, else reading it itself.
    void readFirstPageAhead(qint64 chatId);
    // A conversation is shown afresh: returns its newest stored page (unsent ones excluded),
    // and the pages and replies asked for before are dropped when they come.
    RVMessagePage startConversation(qint64 chatId);
    // The user pulled for older messages.
    void freshMoreMessages();
    // Asks the server for the page before the oldest row shown.
    void freshMorePersonalMessage();
    // A server page has been shown for this conversation (the next one is anchored at its rows).
    [[nodiscard]] bool isPersonMessageFreshed() const { return m_isPersonMessageFreshed; }

    inline static const QString kRecordInterface = QStringLiteral("msg.member.msg.record");
    static constexpr int kServerPageSize = 15;

private:
    void applyLocalPage(MessageList rows, qint64 loaded, const RVMessagePageKey& end, quint64 generation);
    void storeRanDry(quint64 generation);
    void applyServerPage(unsigned int status, const QVariant& data);

    // A read of a conversation's newest page that whichever thread claims it first makes.
    struct FirstPageRead {
        explicit FirstPageRead(qint64 id) : chatId(id), page(promise.get_future()) {}
        const qint64 chatId;
        std::atomic_bool claimed{false};
        std::promise<RVMessagePage> promise;
        std::future<RVMessagePage> page;
    };
    [[nodiscard]] static RVMessagePage readFirstPage(qint64 chatId);

    WQChatHistoryPagingHost* m_host;
    std::shared_ptr<FirstPageRead> m_firstPageRead;
    bool m_isPersonMessageFreshed = false;
    // Where the next local page starts: behind the oldest stored message loaded. A key rather
    // than a count, so messages stored or deleted meanwhile neither repeat nor skip a row.
    RVMessagePageKey m_localPageEnd = RVMessagePageKey::afterUnsentMessages();
    // Tells pages and replies of an earlier conversation from those of the one on screen.
    std::atomic<quint64> m_generation{0};
};
