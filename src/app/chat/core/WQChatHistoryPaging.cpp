/*
 * Walks a chat's history backwards: first through the local store and, once that is dry, through
 * the server for one-to-one chats. startConversation sets the first key and raises m_generation.
 * Each pull enters at freshMoreMessages, which reads a stored page on a worker and returns to the
 * main thread in applyLocalPage, or in storeRanDry when nothing was left; server replies arrive in
 * applyServerPage. Each way back first compares the generation it set out with, so results for an
 * earlier conversation leave the rows alone.
 */
#include "WQChatHistoryPaging.h"

#include "ChatConversation.h"
#include "Dispatch.h"
#include "RVMessageDBHelper.h"
#include "RVUdpNetwork.h"
#include "WQChatHistoryAnchors.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace {

// A message object of a server page, its "content" decoded from JSON text first.
std::shared_ptr<RVMessageItem> parseServerRecord(const QVariant& element) {
    QVariantMap record = element.toMap();
    const QVariant content = record.value(QStringLiteral("content"));
    // Content that is already a map, or text that is not a JSON object, goes to the parser
    // unchanged.
    if (content.typeId() == QMetaType::QString) {
        const QJsonDocument document = QJsonDocument::fromJson(content.toString().toUtf8());
        if (document.isObject()) {
            record.insert(QStringLiteral("content"), document.object().toVariantMap());
        }
    }
    return RVMessageItem::parserOnlineMessage(QVariant(record));
}

} // namespace

WQChatHistoryPaging::WQChatHistoryPaging(WQChatHistoryPagingHost* host, QObject* parent)
    : QObject(parent), m_host(host) {}

RVMessagePage WQChatHistoryPaging::readFirstPage(qint64 chatId) {
    return RVMessageDBHelper::selectMessagePageWithChatId(chatId, RVMessagePageKey::afterUnsentMessages());
}

void WQChatHistoryPaging::readFirstPageAhead(qint64 chatId) {
    auto read = std::make_shared<FirstPageRead>(chatId);
    m_firstPageRead = read;
    dispatch::globalAsync([read] {
        // The exchange gives the read to one side: the first caller sees false and reads, the
        // second sees true. When startConversation was first, the worker leaves the promise unset.
        if (!read->claimed.exchange(true)) {
            read->promise.set_value(readFirstPage(read->chatId));
        }
    });
}

RVMessagePage WQChatHistoryPaging::startConversation(qint64 chatId) {
    // A server page of the conversation before is no anchor for this one.
    m_isPersonMessageFreshed = false;
    ++m_generation;
    // Taken out whatever its chat id, so a page read ahead serves one start at most; one for
    // another chat is passed over.
    const std::shared_ptr<FirstPageRead> ahead = std::exchange(m_firstPageRead, nullptr);
    // A worker busy elsewhere has not begun the read: it is made here rather than waited for.
    RVMessagePage page = ahead && ahead->chatId == chatId && ahead->claimed.exchange(true)
                             ? ahead->page.get()
                             : readFirstPage(chatId);
    // An empty page has no last key, so the next pull starts from the newest end again.
    m_localPageEnd = page.last.value_or(RVMessagePageKey::afterUnsentMessages());
    return page;
}

void WQChatHistoryPaging::freshMoreMessages() {
    const quint64 generation = m_generation;
    if (m_host->historyStoreDry()) {
        if (m_host->historyIsGroup()) {
            m_host->historyLoadEnded();
            return;
        }
        freshMorePersonalMessage();
        return;
    }
    // What the worker needs is copied here on the main thread, since the host's rows and
    // m_localPageEnd may change during the read.
    const qint64 chatId = m_host->historyChatId();
    const RVMessagePageKey after = m_localPageEnd;
    const MessageList current = m_host->historyRows();
    QPointer<WQChatHistoryPaging> weak(this);
    dispatch::globalAsync([weak, chatId, after, current, generation] {
        const RVMessagePage page = RVMessageDBHelper::selectMessagePageWithChatId(chatId, after);
        // No last key means the store had nothing behind `after`; the same pull then goes on to
        // the server, unless the chat is a group.
        if (!page.last) {
            dispatch::mainAsync([weak, generation] {
                if (weak) {
                    weak->storeRanDry(generation);
                }
            });
            return;
        }
        MessageList rows =
            ChatConversation::withTimeRows(MessageList(page.messages.begin(), page.messages.end()));
        rows.append(current);
        const qint64 loaded = qint64(page.messages.size());
        const RVMessagePageKey end = *page.last;
        dispatch::mainAsync([weak, rows, loaded, end, generation] {
            if (weak) {
                weak->applyLocalPage(rows, loaded, end, generation);
            }
        });
    });
}

void WQChatHistoryPaging::storeRanDry(quint64 generation) {
    if (m_generation != generation) {
        return;
    }
    m_host->setHistoryStoreDry();
    if (m_host->historyIsGroup()) {
        m_host->historyLoadEnded();
    } else {
        freshMorePersonalMessage();
    }
}

void WQChatHistoryPaging::applyLocalPage(MessageList rows, qint64 loaded, const RVMessagePageKey& end,
                                         quint64 generation) {
    if (m_generation != generation) {
        return;
    }
    m_host->historyStoredMessagesLoaded(loaded);
    m_localPageEnd = end;
    m_host->historyReplaceRows([&rows](const MessageList& now) {
        // Rows appended while the page was read (a push, a sent message) stay after it.
        for (const Message& row : now) {
            // Rows are shared pointers, so this compares identity. With page 1, 2, a snapshot of 3
            // and present rows 3, 4, the result is 1, 2, 3, 4.
            if (!rows.contains(row)) {
                rows.append(row);
            }
        }
        return std::move(rows);
    });
    m_host->historyPageShown(false);
}

void WQChatHistoryPaging::freshMorePersonalMessage() {
    const qint64 anchor =
        WQChatHistoryAnchors::historyAnchorMsgid(m_host->historyRows(), m_isPersonMessageFreshed);
    const QVariantMap parameters{
        {QStringLiteral("srcid"), QString::number(m_host->historyChatId())},
        {QStringLiteral("code"), QStringLiteral("5")},
        {QStringLiteral("msgid"), QString::number(anchor)},
        {QStringLiteral("num"), QString::number(kServerPageSize)},
    };
    QPointer<WQChatHistoryPaging> weak(this);
    const quint64 generation = m_generation;
    RVUdpNetwork::shared().reqWithInterface(
        kRecordInterface, parameters,
        [weak, generation](unsigned int status, int, const QString&, const QVariant& data) {
            if (weak && weak->m_generation == generation) {
                weak->applyServerPage(status, data);
            }
        });
}

void WQChatHistoryPaging::applyServerPage(unsigned int status, const QVariant& data) {
    // A failed request leaves the rows and m_isPersonMessageFreshed as they were, so a later pull
    // can ask again.
    if (status != 0) {
        m_host->historyLoadEnded();
        return;
    }
    MessageList reversed;
    if (data.typeId() == QMetaType::QVariantList) {
        for (const QVariant& element : data.toList()) {
            if (std::shared_ptr<RVMessageItem> message = parseServerRecord(element)) {
                // Prepending turns a reply listed 9, 8, 7 into rows 7, 8, 9.
                reversed.prepend(message);
            }
        }
    }
    // A reply that is no list, or whose elements all fail to parse, also counts as the start of
    // the history.
    if (reversed.isEmpty()) {
        m_host->historyReachedStart();
        return;
    }
    m_isPersonMessageFreshed = true;
    const qint64 chatId = m_host->historyChatId();
    if (std::any_of(reversed.cbegin(), reversed.cend(),
                    [chatId](const Message& message) { return message->chatId != chatId; })) {
        // One message of another chat drops the whole page; the host is still called, with the
        // rows unchanged.
        m_host->historyPageShown(false);
        return;
    }
    MessageList rows = ChatConversation::withTimeRows(reversed);
    bool wasEmpty = false;
    m_host->historyReplaceRows([&rows, &wasEmpty](const MessageList& now) {
        // Noted before the append: a list that was empty goes to the bottom, otherwise the reading
        // position is kept.
        wasEmpty = now.isEmpty();
        rows.append(now);
        return std::move(rows);
    });
    m_host->historyPageShown(wasEmpty);
}
