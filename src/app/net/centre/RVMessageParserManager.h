#pragma once

#include "Dispatch.h"
#include "RVIncomingItemCheck.h"
#include "RVLogItem.h"
#include "RVPushedTextReceiver.h"
#include "RVReceivedChatRows.h"
#include "UserSession.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Turns pushed JSON texts, one at a time and in arrival order, into stored chat messages,
// notices and revoke notes, with their chat-list rows, and announces each on the main thread.
// Texts wait while the link is not ready ("0") or the offline sync runs ("2"); in "1" they are
// applied at once, 0.03 s apart, on the parser's serial queue, and a run under way takes no more
// once the state leaves "1". Waiting texts are bounded: past the bound they are dropped, and a
// sync run that begins after that fetches them from the server, while what is pushed after them
// waits for that run's end.
class RVMessageParserManager : public QObject, public UserSessionService, public RVPushedTextReceiver {
    Q_OBJECT
public:
    static RVMessageParserManager& shared();

    // Queues one pushed text; callable from any thread (the link calls it on its own).
    void receivedOnlineMessage(const QString& text) override;
    // 2: syncing, texts wait; 1: live, waiting texts are applied; anything else: not ready, waiting
    // texts are dropped (the state leaves only "1" for "0", a running sync keeps "2").
    void updateParserState(unsigned int state);
    // Ends a sync that cannot finish (the account was forced off): "2" becomes "0" and the waiting
    // texts are dropped, so the next login starts from a clean state.
    void abandonSync();
    [[nodiscard]] QString parserState() const;
    // The same state; its value is the number parserState() gives as text.
    enum class State { NotReady = 0, Live = 1, Syncing = 2 };
    [[nodiscard]] State state() const;

    // The most texts that wait, and their characters together: a sync that keeps failing (a
    // full disk) or a flood of pushes holds no more.
    static constexpr size_t kMaxHeldTexts = 2000;
    static constexpr qsizetype kMaxHeldCharacters = 4 * 1024 * 1024;
    [[nodiscard]] size_t heldTextCount() const;

    // The pause after each text, in seconds; 0.03 by default.
    void setItemPause(double seconds) { m_itemPause = seconds; }
    // Waits until every parse run queued so far has finished (tests, benchmarks).
    void waitUntilIdle();

    // Drops what waits and leaves any sync: texts pushed to the ended session are never stored.
    void userSessionDidEnd() override;

    // Where log-pull requests go (the log manager, installed at start-up); called on the main
    // thread. Without one they are dropped.
    void setLogPullHandler(std::function<void(const RVLogItem& item)> handler);
    // The log-pull request a pushed item carries: its "data" member's "pull_id", "stime" and
    // "etime" as texts, no files yet.
    [[nodiscard]] static RVLogItem logItemOfPullMessage(const QJsonObject& item);

signals:
    // Emitted on the thread that changed the state; connect with a receiver to hop threads.
    void parserStateChanged(const QString& state);

private:
    RVMessageParserManager();

    void setStateLocked(State state, bool* changed);
    void clearListLocked();
    // The waiting texts found no room: they are dropped, and the parser waits in "2" for a run
    // that begins after this; sets *askSync when that run must be asked for.
    void dropHeldTextsLocked(bool* changed, bool* askSync);
    static void askForSync();
    void queueParseRun();
    void startParserMessage();
    // Takes up to limit texts from the front of the list, none unless the parser is live;
    // identical waiting texts go with them. session is the user session the texts were pushed in.
    std::vector<QString> takeFirstTexts(size_t limit, UserSession::Token* session);
    // Applies the texts in order in one store transaction of their session (none once it has
    // ended), then announces what was stored. False when the store refused them: none is kept,
    // and the parser waits in "2" for the sync that fetches them again.
    bool applyTexts(const std::vector<QString>& texts, UserSession::Token session);
    void fetchUnstoredTextsBySync();
    void parseText(const QString& text);
    template <class T> void announce(const QString& name, const std::shared_ptr<T>& object);
    void messageTypeOfCustomerServiceMessage(const RVIncomingItemCheck::Checked& checked);
    // Stores a decoded chat message (null: the item lacked a conversation or an identity, and
    // idsForLog names it in the log) with its chat-list row, and announces it.
    void storeChatMessage(const std::shared_ptr<RVMessageItem>& message,
                          const std::function<QString()>& idsForLog);
    void msessageTypeOfNotice(const QJsonObject& item);
    void msessageTypeOfRefreshNotice(const QJsonObject& item);
    void messageTypeOfLogPullMessage(const QJsonObject& item);

    mutable std::mutex m_lock; // "com.rovik.message.parser.manager.lock": guards the six below
    std::deque<QString> m_messageList;
    QHash<QString, int> m_listCounts; // how often each text waits in m_messageList
    qsizetype m_listCharacters = 0;   // of the texts in m_messageList
    // Texts were dropped for want of room: the sync run going now may have passed them.
    bool m_textsDropped = false;
    State m_parserState = State::NotReady;
    UserSession::Token m_listSession = 0; // the session every waiting text was pushed in

    std::atomic<double> m_itemPause{0.03};
    std::mutex m_handlerLock; // guards m_logPullHandler
    std::function<void(const RVLogItem&)> m_logPullHandler;
    std::atomic<bool> m_runQueued{false}; // a parse run is queued and has not begun taking texts
    // Parser queue only: notifications of the texts being applied, posted once they are stored,
    // and the chat-list rows they change, written once per conversation.
    std::vector<std::function<void()>> m_announcements;
    RVReceivedChatRows m_chatRows;
    bool m_storeFailed = false; // a message of the texts being applied could not be stored
    dispatch::SerialQueue m_queue{QStringLiteral("com.rovik.message.parser.queue")};
};
