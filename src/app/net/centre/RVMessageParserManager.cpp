#include "RVMessageParserManager.h"

#include "JsonReader.h"

#include "Log.h"
#include "RVChatListDBHelper.h"
#include "RVDatabaseManager.h"
#include "RVIncomingItemCheck.h"
#include "RVMessageCenterNotifications.h"
#include "RVMessageDBHelper.h"
#include "RVMessageItem.h"
#include "RVNoticeMessageDBHelper.h"
#include "RVNoticeMessageItem.h"
#include "RVPushedMessageDecoder.h"
#include "RVUnstoredMessagesNotice.h"

#include "NotificationCenter.h"

#include <QCoreApplication>

#include <chrono>
#include <thread>

namespace {

QString textOf(RVMessageParserManager::State state) {
    return QString::number(int(state));
}

constexpr int kUnreadAddOne = 1;

// Without the pause, waiting texts are applied in groups of this size, each group in one
// transaction of the store, so a burst does not pay one commit per message.
constexpr size_t kGroupSize = 256;

} // namespace

RVMessageParserManager& RVMessageParserManager::shared() {
    static RVMessageParserManager* instance = new RVMessageParserManager();
    return *instance;
}

RVMessageParserManager::RVMessageParserManager() {
    // Made on first use, possibly on the link's thread; it belongs to the main thread.
    if (auto* app = QCoreApplication::instance()) {
        moveToThread(app->thread());
    }
    UserSession::addService(this);
}

void RVMessageParserManager::userSessionDidEnd() {
    abandonSync();
    updateParserState(0);
}

void RVMessageParserManager::receivedOnlineMessage(const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    bool live = false;
    bool changed = false;
    bool askSync = false;
    {
        std::lock_guard lock(m_lock);
        if (const auto session = UserSession::currentToken(); session != m_listSession) {
            clearListLocked();
            m_listSession = session;
        }
        if (m_messageList.size() >= kMaxHeldTexts || m_listCharacters + text.size() > kMaxHeldCharacters) {
            dropHeldTextsLocked(&changed, &askSync);
        } else {
            m_messageList.push_back(text);
            ++m_listCounts[text];
            m_listCharacters += text.size();
        }
        live = m_parserState == State::Live;
    }
    if (changed) {
        emit parserStateChanged(textOf(State::Syncing));
    }
    if (askSync) {
        askForSync();
    }
    if (live) {
        queueParseRun();
    }
}

void RVMessageParserManager::dropHeldTextsLocked(bool* changed, bool* askSync) {
    if (!m_textsDropped) {
        logWarning(
            QStringLiteral("Message_Parser: %1 waiting pushed texts dropped for want of room; the sync "
                           "fetches them")
                .arg(m_messageList.size()));
    }
    // All of them, not the newest alone: a kept text stored before the sync would move the sync's
    // start past the dropped ones.
    clearListLocked();
    m_textsDropped = true;
    if (m_parserState == State::Live) {
        setStateLocked(State::Syncing, changed);
        *askSync = true;
    }
}

void RVMessageParserManager::askForSync() {
    dispatch::mainAsync(
        [] { NotificationCenter::defaultCenter().post(RVMessageCenterTextsNotStoredNoti, {}); });
}

size_t RVMessageParserManager::heldTextCount() const {
    std::lock_guard lock(m_lock);
    return m_messageList.size();
}

void RVMessageParserManager::updateParserState(unsigned int state) {
    bool changed = false;
    bool askSync = false;
    State now = State::NotReady;
    {
        std::lock_guard lock(m_lock);
        if (state == 2) {
            setStateLocked(State::Syncing, &changed);
        } else if (state == 1 && m_textsDropped) {
            // The run that ends now may have been past some of the dropped texts when they came.
            m_textsDropped = false;
            setStateLocked(State::Syncing, &changed);
            askSync = true;
        } else if (state == 1) {
            setStateLocked(State::Live, &changed);
        } else {
            if (m_parserState == State::Live) {
                setStateLocked(State::NotReady, &changed);
            }
            clearListLocked(); // the next login syncs
        }
        now = m_parserState;
    }
    if (changed) {
        emit parserStateChanged(textOf(now));
    }
    if (askSync) {
        askForSync();
    }
    if (now == State::Live) {
        queueParseRun();
    }
}

void RVMessageParserManager::abandonSync() {
    bool changed = false;
    {
        std::lock_guard lock(m_lock);
        if (m_parserState == State::Syncing) {
            setStateLocked(State::NotReady, &changed);
        }
        clearListLocked();
    }
    if (changed) {
        emit parserStateChanged(textOf(State::NotReady));
    }
}

QString RVMessageParserManager::parserState() const {
    return textOf(state());
}

RVMessageParserManager::State RVMessageParserManager::state() const {
    std::lock_guard lock(m_lock);
    return m_parserState;
}

void RVMessageParserManager::waitUntilIdle() {
    m_queue.sync([] {});
}

void RVMessageParserManager::setStateLocked(State state, bool* changed) {
    if (m_parserState != state) {
        m_parserState = state;
        *changed = true;
    }
}

void RVMessageParserManager::clearListLocked() {
    m_messageList.clear();
    m_listCounts.clear();
    m_listCharacters = 0;
    m_textsDropped = false;
}

void RVMessageParserManager::queueParseRun() {
    // A run already queued and not yet started takes every text waiting by then, so a burst
    // queues one run instead of one per text.
    if (!m_runQueued.exchange(true)) {
        m_queue.async([this] { startParserMessage(); });
    }
}

void RVMessageParserManager::startParserMessage() {
    // Cleared before the first text is taken: a text appended after this queues the next run.
    m_runQueued = false;
    for (;;) {
        const double pause = m_itemPause;
        UserSession::Token session = 0;
        const std::vector<QString> texts = takeFirstTexts(pause > 0 ? 1 : kGroupSize, &session);
        if (texts.empty()) {
            return;
        }
        if (!applyTexts(texts, session)) {
            return; // the texts left wait for the sync that fetches the ones not stored
        }
        if (pause > 0) {
            std::this_thread::sleep_for(std::chrono::duration<double>(pause));
        }
    }
}

bool RVMessageParserManager::applyTexts(const std::vector<QString>& texts, UserSession::Token session) {
    m_announcements.clear();
    m_chatRows.clear();
    m_storeFailed = false;
    // The session check sits inside the transaction, so a logout cannot come between the check
    // and the writes and send this user's messages into the next user's store.
    const bool committed = RVDatabaseManager::runUserTransactionForSession(session, [&](const auto&) {
        for (const QString& text : texts) {
            parseText(text);
            if (m_storeFailed) {
                // Nothing of the group is kept: a later message stored past the lost one would
                // move the sync's start beyond it.
                return false;
            }
        }
        m_chatRows.flush();
        return true;
    });
    if (!committed) {
        logError(QStringLiteral("Message_Parser: %1 pushed texts could not be stored").arg(texts.size()));
        m_announcements.clear();
        if (session == UserSession::currentToken()) {
            fetchUnstoredTextsBySync();
            return false;
        }
    }
    if (!m_announcements.empty()) {
        dispatch::mainAsync([announcements = std::move(m_announcements)] {
            for (const auto& announce : announcements) {
                announce();
            }
        });
        m_announcements.clear();
    }
    return true;
}

void RVMessageParserManager::fetchUnstoredTextsBySync() {
    // The store refused the texts (a full disk, most likely). They are on the server: the sync
    // fetches them from the stored position, which no later text moves while the texts wait in
    // "2", and the person hears once that messages could not be saved.
    bool changed = false;
    {
        std::lock_guard lock(m_lock);
        setStateLocked(State::Syncing, &changed);
    }
    if (changed) {
        emit parserStateChanged(textOf(State::Syncing));
    }
    RVUnstoredMessagesNotice::report();
    askForSync();
}

template <class T>
void RVMessageParserManager::announce(const QString& name, const std::shared_ptr<T>& object) {
    m_announcements.push_back(
        [name, object] { NotificationCenter::defaultCenter().post(name, QVariant::fromValue(object)); });
}

std::vector<QString> RVMessageParserManager::takeFirstTexts(size_t limit, UserSession::Token* session) {
    std::vector<QString> texts;
    std::lock_guard lock(m_lock);
    *session = m_listSession;
    // Out of "1" the texts wait for the sync, whatever run is under way: one applied now, after
    // a drop, would move the sync's start past the texts it was asked to fetch.
    if (m_parserState != State::Live) {
        return texts;
    }
    while (texts.size() < limit && !m_messageList.empty()) {
        QString text = std::move(m_messageList.front());
        m_messageList.pop_front();
        m_listCharacters -= text.size();
        // Identical texts queued more than once are applied once.
        const auto count = m_listCounts.find(text);
        if (count != m_listCounts.end()) {
            if (count.value() > 1) {
                m_listCharacters -= text.size() * (count.value() - 1);
                std::erase(m_messageList, text);
            }
            m_listCounts.erase(count);
        }
        texts.push_back(std::move(text));
    }
    return texts;
}

void RVMessageParserManager::parseText(const QString& text) {
    if (text.size() > RVIncomingItemCheck::kMaxItemTextLength) {
        logError(
            QStringLiteral("Message_Parser_Error = pushed text of %1 characters refused").arg(text.size()));
        return;
    }
    // A chat message of the usual shape is read without JSON documents; every other text, any
    // doubt included, is read as a document.
    if (const auto chat = RVPushedMessageDecoder::scalarChatItem(text)) {
        if (const auto refusal = RVIncomingItemCheck::refusal(chat->item, text.size())) {
            logError(QStringLiteral("Message_Parser_Error = pushed item refused: %1").arg(*refusal));
            return;
        }
        storeChatMessage(RVPushedMessageDecoder::chatMessage(*chat),
                         [&chat] { return RVPushedMessageDecoder::idsOf(chat->item); });
        return;
    }
    const auto decoded = RVPushedMessageDecoder::objectFromText(text);
    if (!decoded) {
        logError(QStringLiteral("Message_Parser_Error = %1").arg(text));
        return;
    }
    QString refusal;
    const auto checked = RVIncomingItemCheck::check(*decoded, text.size(), &refusal);
    if (!checked) {
        logError(QStringLiteral("Message_Parser_Error = pushed item refused: %1").arg(refusal));
        return;
    }
    switch (RVPushedMessageDecoder::codeOf(checked->item)) {
    case RVPushedMessageDecoder::kCodeChatMessage:
        messageTypeOfCustomerServiceMessage(*checked);
        break;
    case RVPushedMessageDecoder::kCodeNotice:
        msessageTypeOfNotice(checked->withContent());
        break;
    case RVPushedMessageDecoder::kCodeRefreshNotice:
        msessageTypeOfRefreshNotice(checked->withContent());
        break;
    case RVPushedMessageDecoder::kCodeLogPull:
        messageTypeOfLogPullMessage(checked->item);
        break;
    default:
        break;
    }
}

void RVMessageParserManager::messageTypeOfCustomerServiceMessage(
    const RVIncomingItemCheck::Checked& checked) {
    storeChatMessage(RVPushedMessageDecoder::chatMessage(checked.item, checked.content),
                     [&checked] { return RVPushedMessageDecoder::idsOf(checked.item); });
}

void RVMessageParserManager::storeChatMessage(const std::shared_ptr<RVMessageItem>& message,
                                              const std::function<QString()>& idsForLog) {
    if (!message) {
        logWarning(QStringLiteral("Message_Parser: chat message without conversation or id dropped (%1)")
                       .arg(idsForLog()));
        return;
    }
    switch (RVMessageDBHelper::insertMessageIfNew(*message)) {
    case orm::InsertOutcome::Inserted:
        break;
    case orm::InsertOutcome::KeyTaken:
        // A second delivery of a stored message, or another conversation's message under the
        // same guid: neither is stored over the one there.
        return;
    case orm::InsertOutcome::Failed:
        logWarning(QStringLiteral("Message_Parser: message %1 could not be stored").arg(message->guid));
        m_storeFailed = true;
        return;
    }
    m_chatRows.add(message, message->countsAsUnread());
    announce(RVMessageCenterDidReceivedMessageNoti, message);
}

void RVMessageParserManager::msessageTypeOfNotice(const QJsonObject& item) {
    const auto notice = RVPushedMessageDecoder::notice(item);
    if (!notice) {
        logWarning(QStringLiteral("Message_Parser: notice without message id dropped"));
        return;
    }
    if (!RVNoticeMessageDBHelper::insertMessage(*notice)) {
        return;
    }
    RVChatListDBHelper::receivedNoticeWithInsertOrUpdateChatlist(*notice, kUnreadAddOne, 0);
    announce(RVMessageCenterDidReceivedNoticeMessageNoti, notice);
}

void RVMessageParserManager::msessageTypeOfRefreshNotice(const QJsonObject& item) {
    const QJsonObject decoded = RVPushedMessageDecoder::withDecodedContent(item);
    const QJsonValue content = decoded.value(QStringLiteral("content"));
    if (!content.isObject()) {
        return;
    }
    qint64 type = 0;
    if (!JsonReader::toInt64(content.toObject().value(QStringLiteral("type")), type) ||
        quint64(type) != RVMessageKind::RevokeNote) {
        return; // refresh notices other than a revoke change nothing here
    }
    const auto note = RVPushedMessageDecoder::chatMessage(decoded);
    if (!note) {
        logWarning(QStringLiteral("Message_Parser: revoke without conversation or id dropped (%1)")
                       .arg(RVPushedMessageDecoder::idsOf(item)));
        return;
    }
    bool addsUnread = true;
    if (const auto stored = RVMessageDBHelper::selectMessageWithGuid(note->guid)) {
        if (!stored->isSameMessageAs(*note)) {
            logWarning(QStringLiteral("Message_Parser: revoke refused: its guid is another conversation's "
                                      "or sender's message (%1)")
                           .arg(RVPushedMessageDecoder::idsOf(item)));
            return;
        }
        if (!RVMessageDBHelper::updateMessageRevoke(*note)) {
            logWarning(QStringLiteral("Message_Parser: revoke of %1 could not be stored").arg(note->guid));
            return;
        }
        addsUnread = false;
    } else if (!RVMessageDBHelper::insertMessage(*note)) {
        logWarning(QStringLiteral("Message_Parser: revoke note %1 could not be stored").arg(note->guid));
        return;
    }
    m_chatRows.add(note, addsUnread);
    announce(WQNotificationRevokeMessage, note);
}

void RVMessageParserManager::setLogPullHandler(std::function<void(const RVLogItem&)> handler) {
    std::lock_guard lock(m_handlerLock);
    m_logPullHandler = std::move(handler);
}

RVLogItem RVMessageParserManager::logItemOfPullMessage(const QJsonObject& item) {
    const QJsonObject data = item.value(QStringLiteral("data")).toObject();
    const auto text = [&data](const char* key) {
        const QJsonValue value = data.value(QLatin1String(key));
        if (value.isString()) {
            return value.toString();
        }
        if (value.isDouble()) {
            const double number = value.toDouble();
            return number == double(qint64(number)) ? QString::number(qint64(number))
                                                    : QString::number(number);
        }
        return QString();
    };
    return RVLogItem{text("pull_id"), text("stime"), text("etime"), std::nullopt};
}

void RVMessageParserManager::messageTypeOfLogPullMessage(const QJsonObject& item) {
    std::function<void(const RVLogItem&)> handler;
    {
        std::lock_guard lock(m_handlerLock);
        handler = m_logPullHandler;
    }
    if (!handler) {
        return;
    }
    // Handed on with the texts' announcements, once the session they came in is known to be live.
    m_announcements.push_back([handler, request = logItemOfPullMessage(item)] { handler(request); });
}
