#include "WQSendMessageManager.h"

#include "WQDocumentCopy.h"
#include "WQLinkSendMessageTransport.h"
#include "WQSendFilePreparer.h"
#include "WQSendLineWrites.h"
#include "WQSendMessageListItem.h"
#include "WQSendMessageManagerDelegate.h"
#include "WQSendMessageNotifications.h"

#include "BoundedFileRead.h"
#include "Dispatch.h"
#include "Log.h"
#include "NotificationCenter.h"
#include "RVChatListDBHelper.h"
#include "RVDatabaseManager.h"
#include "RVMessageDBHelper.h"
#include "RVMessageItem.h"
#include "RVSignedInUser.h"
#include "RetryPause.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

constexpr int kMaxSendRetries = 5;
// An upload the server asks to send again later (busy, an answer that never ended, a task it lost
// and asks to restart) goes again after 1, 2, 4 ... 32 s, about a minute in all, and then fails
// once: each try sends the whole file again, so a server that keeps failing must not be sent it
// every second, nor at once without end.
constexpr int kMaxUploadRetries = 6;
constexpr double kMaxUploadRetryPause = 32;
// What the person is told when the file server kept asking for later without a word of its own.
const char* const kUploadGaveUpReason = "文件上传失败，请稍后重试";
constexpr double kMaxShownProgress = 0.99;
constexpr qint64 kUploadDone = 100;
constexpr qint64 kUploadRetry = 102;
constexpr qint64 kUploadRestart = 105;
// How long and how many of the send line's writes may wait for the line to fall idle: a burst
// commits once per this many answers, and a slow answer leaves the bubble's tick late by at
// most six frames.
constexpr size_t kMaxHeldWrites = 64;
constexpr double kMaxHoldSeconds = 0.1;

bool isFileType(quint64 msgType) {
    return msgType == RVMessageKind::Picture || msgType == RVMessageKind::Voice ||
           msgType == RVMessageKind::File || msgType == RVMessageKind::ShortVideo;
}

bool lacksUrl(const RVMessageItem& message) {
    return message.fileurl.isEmpty() || message.fileurl == QLatin1String("(null)");
}

QString decimalText(double value) {
    return QString::number(value, 'g', 15);
}

// A 64-bit member of the reply, sent as a number or as decimal text; 0 when missing.
std::optional<qint64> integerMember(const QJsonObject& data, const QString& key) {
    const QJsonValue value = data.value(key);
    if (value.isDouble()) {
        return value.toInteger();
    }
    if (value.isString()) {
        bool ok = false;
        const qint64 number = value.toString().toLongLong(&ok);
        if (ok) {
            return number;
        }
    }
    return std::nullopt;
}

QJsonObject dataObject(const QVariant& data) {
    if (data.metaType().id() == QMetaType::QVariantMap) {
        return QJsonObject::fromVariantMap(data.toMap());
    }
    if (data.metaType().id() == QMetaType::QJsonObject) {
        return data.toJsonObject();
    }
    const QJsonDocument doc = QJsonDocument::fromJson(data.toString().toUtf8());
    return doc.isObject() ? doc.object() : QJsonObject();
}

template <typename List> qsizetype indexOfGuid(const List& list, const QString& guid) {
    if (guid.isEmpty()) {
        return -1;
    }
    for (qsizetype i = 0; i < static_cast<qsizetype>(list.size()); ++i) {
        if (list[i]->guid == guid) {
            return i;
        }
    }
    return -1;
}

} // namespace

WQSendMessageManager& WQSendMessageManager::shared() {
    static WQSendMessageManager* instance = new WQSendMessageManager();
    return *instance;
}

WQSendMessageManager::WQSendMessageManager()
    : m_transport(std::make_shared<WQLinkSendMessageTransport>()),
      m_preparer(std::make_unique<WQSendFilePreparer>()), m_heldWrites(std::make_unique<WQSendLineWrites>()) {
    UserSession::addService(this);
    if (QCoreApplication::instance()) {
        // The shared sender outlives the event loop: what it holds is stored before the exit.
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                [this] { m_heldWrites->commitQuietly(); });
    }
}

WQSendMessageManager::~WQSendMessageManager() {
    dispatch::cancelAll(&m_holdTimerOwner);
    m_heldWrites->commitQuietly();
    UserSession::removeService(this);
}

void WQSendMessageManager::userSessionDidEnd() {
    // What the line learnt belongs to this user and goes into this user's store; the callbacks
    // that would tell of it are late replies of an ended session.
    dispatch::cancelAll(&m_holdTimerOwner);
    m_heldWrites->commitQuietly();
    deleteAllSendMessage();
}

void WQSendMessageManager::storeWithLine(std::function<void()> write, std::function<void()> afterCommit) {
    m_heldWrites->add(std::move(write), std::move(afterCommit));
    settleHeldWrites();
}

void WQSendMessageManager::settleHeldWrites() {
    if (m_heldWrites->empty()) {
        return;
    }
    if (!m_isCommonMessageSending || m_heldWrites->size() >= kMaxHeldWrites) {
        commitHeldWrites();
        return;
    }
    if (!m_holdTimerArmed) {
        m_holdTimerArmed = true;
        dispatch::mainAfter(
            kMaxHoldSeconds, [this] { commitHeldWrites(); }, &m_holdTimerOwner);
    }
}

void WQSendMessageManager::commitHeldWrites() {
    if (m_holdTimerArmed) {
        m_holdTimerArmed = false;
        dispatch::cancelAll(&m_holdTimerOwner);
    }
    m_heldWrites->commit();
}

void WQSendMessageManager::setTransport(std::shared_ptr<WQSendMessageTransport> transport) {
    m_transport = std::move(transport);
}

void WQSendMessageManager::addSendObserver(WQSendMessageManagerDelegate* observer) {
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end()) {
        m_observers.push_back(observer);
    }
}

void WQSendMessageManager::removeSendObserver(const WQSendMessageManagerDelegate* observer) {
    std::erase(m_observers, observer);
}

bool WQSendMessageManager::hasSendObserver(const WQSendMessageManagerDelegate* observer) const {
    return std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end();
}

void WQSendMessageManager::tellObservers(const std::function<void(WQSendMessageManagerDelegate&)>& tell) {
    // An observer may leave (or another join) while being told: each one still registered when
    // its turn comes is told once.
    const std::vector<WQSendMessageManagerDelegate*> observers = m_observers;
    for (WQSendMessageManagerDelegate* observer : observers) {
        if (hasSendObserver(observer)) {
            tell(*observer);
        }
    }
}

size_t WQSendMessageManager::sendLineCount() const {
    std::lock_guard lock(m_commonSendLock);
    return m_commonSendMessageList.size();
}

size_t WQSendMessageManager::uploadLineCount() const {
    std::lock_guard lock(m_uploadLock);
    return m_uploadMessageList.size();
}

QString WQSendMessageManager::factoryContentForMessage(const RVMessageItem& message) {
    QJsonObject content;
    const auto putText = [&content](const QString& key, const QString& value) {
        if (!value.isNull()) {
            content.insert(key, value);
        }
    };
    const auto putUrl = [&] {
        if (!lacksUrl(message)) {
            content.insert(QStringLiteral("url"), message.fileurl);
        }
    };
    content.insert(QStringLiteral("type"), QString::number(message.msgType));
    switch (RVMessageKind(message.msgType)) {
    case RVMessageKind::Text:
        putText(QStringLiteral("content"), message.content);
        break;
    case RVMessageKind::Picture:
        putUrl();
        content.insert(QStringLiteral("width"), QString::number(message.width));
        content.insert(QStringLiteral("height"), QString::number(message.height));
        break;
    case RVMessageKind::Voice:
        putUrl();
        content.insert(QStringLiteral("duration"), decimalText(message.duration));
        break;
    case RVMessageKind::Location:
        putText(QStringLiteral("content"), message.content);
        putText(QStringLiteral("filename"), message.filename);
        content.insert(QStringLiteral("longitude"), decimalText(message.longitude));
        content.insert(QStringLiteral("latitude"), decimalText(message.latitude));
        break;
    case RVMessageKind::ShortVideo:
        putUrl();
        content.insert(QStringLiteral("width"), QString::number(message.width));
        content.insert(QStringLiteral("height"), QString::number(message.height));
        content.insert(QStringLiteral("duration"), decimalText(message.duration));
        content.insert(QStringLiteral("size"), QString::number(message.filesize));
        break;
    case RVMessageKind::File:
        putUrl();
        putText(QStringLiteral("filename"), message.filename);
        content.insert(QStringLiteral("width"), QString::number(message.width));
        content.insert(QStringLiteral("height"), QString::number(message.height));
        content.insert(QStringLiteral("size"), QString::number(message.filesize));
        break;
    default:
        content.insert(QStringLiteral("type"), QStringLiteral("0"));
        content.insert(QStringLiteral("content"), QStringLiteral("暂不支持的消息类型"));
        break;
    }
    return QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact));
}

void WQSendMessageManager::sendMessage(const std::shared_ptr<RVMessageItem>& message,
                                       quint64 sendMessageType) {
    if (!message || message->guid.isEmpty()) {
        logWarning(QStringLiteral("send: a message without guid is not queued"));
        return;
    }
    const QString content = factoryContentForMessage(*message);
    const bool isFileMessage = isFileType(message->msgType);
    const bool needsUpload = isFileMessage && lacksUrl(*message);
    commonSendLine_insertListItem(
        WQSendMessageListItem::factorySendMessage(message, content, sendMessageType, isFileMessage));
    if (needsUpload) {
        fileSendLine_insertListItem(
            WQSendMessageListItem::factorySendMessage(message, content, sendMessageType, isFileMessage));
    }
}

void WQSendMessageManager::commonSendLine_insertListItem(const ItemPtr& item) {
    {
        std::lock_guard lock(m_commonSendLock);
        m_commonSendMessageList.push_back(item);
    }
    commonSendLine_sendTopListItem();
}

void WQSendMessageManager::commonSendLine_sendTopListItem() {
    takeUpSendHead();
    // A request in flight holds the writes back until its answer; an idle line stores them now.
    settleHeldWrites();
}

void WQSendMessageManager::takeUpSendHead() {
    ItemPtr head;
    {
        std::lock_guard lock(m_commonSendLock);
        if (!m_commonSendMessageList.empty()) {
            head = m_commonSendMessageList.front();
        }
    }
    if (!head) {
        m_isCommonMessageSending = false;
        return;
    }
    if (m_isCommonMessageSending) {
        return;
    }
    if (head->isFileSendFail) {
        commonSendLine_removeListItem(head->guid);
        return;
    }
    const bool waitsForUpload = head->waitsForUpload();
    if (!waitsForUpload) {
        m_isCommonMessageSending = true;
    }
    // The message is in the store (queued) since it was made, so its request need not wait for
    // the "sending" mark; the screen hears of the mark once it is stored.
    const QString guid = head->guid;
    WQSendLineWrites::Write mark;
    if (!head->sendingStored) {
        mark = [guid] { RVMessageDBHelper::updateMessageStatus(RVMessageStatus::Sending, guid); };
        head->sendingStored = true;
    }
    head->message->status = stored(RVMessageStatus::Sending);
    QPointer<QObject> self(this);
    m_heldWrites->add(std::move(mark), [this, self, guid, waitsForUpload] {
        if (self) {
            tellObservers([&](auto& observer) { observer.sendMessageBeginSending(guid, 0, waitsForUpload); });
        }
    });
    if (!waitsForUpload) {
        reqForSendMessage(head);
    }
}

void WQSendMessageManager::eraseFromSendLine(const QString& guid) {
    std::lock_guard lock(m_commonSendLock);
    const qsizetype index = indexOfGuid(m_commonSendMessageList, guid);
    if (index >= 0) {
        m_commonSendMessageList.erase(m_commonSendMessageList.begin() + index);
    }
}

void WQSendMessageManager::commonSendLine_removeListItem(const QString& guid) {
    eraseFromSendLine(guid);
    m_isCommonMessageSending = false;
    commonSendLine_sendTopListItem();
}

WQSendMessageManager::ItemPtr WQSendMessageManager::findSendingListItemWithGuid(const QString& guid) const {
    std::lock_guard lock(m_commonSendLock);
    const qsizetype index = indexOfGuid(m_commonSendMessageList, guid);
    return index >= 0 ? m_commonSendMessageList[index] : nullptr;
}

bool WQSendMessageManager::isInSendLine(const ItemPtr& item) const {
    std::lock_guard lock(m_commonSendLock);
    return std::find(m_commonSendMessageList.begin(), m_commonSendMessageList.end(), item) !=
           m_commonSendMessageList.end();
}

void WQSendMessageManager::reqForSendMessage(const ItemPtr& item) {
    QVariantMap paramer{{QStringLiteral("content"), item->content},
                        {QStringLiteral("pro_msg_id"), item->guid}};
    // An added parameter: the conversation the message was written in (the chat user's groupId,
    // as the history and arrive requests name it), so the server can deliver it to that party. A
    // server that attributes messages otherwise ignores it.
    if (item->message && item->message->chatId > 0) {
        paramer.insert(QStringLiteral("srcid"), QString::number(item->message->chatId));
    }
    QPointer<QObject> self(this);
    m_transport->sendMessage(
        paramer, [this, self, item](int status, qint64 code, const QString& msg, const QVariant& data) {
            if (self) {
                handleSendReply(item, status, code, msg, data);
            }
        });
}

void WQSendMessageManager::handleSendReply(const ItemPtr& item, int status, qint64 code, const QString& msg,
                                           const QVariant& data) {
    // The lines were emptied (logout) or the item taken out while its request ran: the answer
    // belongs to nobody, and the flag already went down with the item.
    if (!isInSendLine(item)) {
        return;
    }
    if (status == 0 && code == 0) {
        const QJsonObject reply = dataObject(data);
        const auto time = integerMember(reply, QStringLiteral("time"));
        const auto msgid = integerMember(reply, QStringLiteral("msgid"));
        const auto recordId = integerMember(reply, QStringLiteral("recordid"));
        // Without its msgid and time the message cannot be placed in the history: no success.
        if (msgid && time && *msgid > 0) {
            udpSendMessageSuccessWithTime(*time, *msgid, recordId.value_or(0), item->guid);
            return;
        }
        logWarning(QStringLiteral("send: reply for %1 lacks msgid or time").arg(item->guid));
    }
    // An envelope's own code is the server's refusal; the link's failures (-1, -2) are not.
    item->refusal = code > 0 ? msg : QString();
    udpSendMessageFailWithGuid(item->guid);
}

void WQSendMessageManager::udpSendMessageSuccessWithTime(qint64 time, qint64 msgid, qint64 recordId,
                                                         const QString& guid) {
    const ItemPtr item = findSendingListItemWithGuid(guid);
    if (item) {
        item->message->status = stored(RVMessageStatus::Sent);
        item->message->msgTime = time;
        item->message->msgid = msgid;
        item->message->recordId = recordId;
    }
    RVMessageItem result;
    result.status = stored(RVMessageStatus::Sent);
    result.msgTime = time;
    result.msgid = msgid;
    result.recordId = recordId;
    // The screen and the conversation list are told once the store holds the outcome.
    QPointer<QObject> self(this);
    storeWithLine(
        [result, guid] {
            RVMessageDBHelper::updateMessageSuccess(result, guid);
            RVChatListDBHelper::updateChatlistMessageStatus(RVMessageStatus::Sent, result.msgid,
                                                            result.msgTime, guid);
        },
        [this, self, guid, msgid, recordId] {
            if (!self) {
                return;
            }
            tellObservers(
                [&](auto& observer) { observer.sendMessageFinishWithGuid(guid, msgid, recordId, 0); });
            NotificationCenter::defaultCenter().post(RVMessageCenterDidSendMessageCallback);
        });
    // The next message's request leaves before the outcome above is committed.
    commonSendLine_removeListItem(guid);
}

void WQSendMessageManager::markFailed(const QString& guid, int indexId, StoreWhen when,
                                      const QString& reason) {
    QPointer<QObject> self(this);
    m_heldWrites->add(
        [guid] {
            RVMessageDBHelper::updateMessageStatus(RVMessageStatus::Failed, guid);
            RVChatListDBHelper::updateChatlistMessageStatus(RVMessageStatus::Failed, 0, 0, guid);
        },
        [this, self, guid, indexId, reason] {
            if (!self) {
                return;
            }
            if (!reason.isEmpty()) {
                tellObservers([&](auto& observer) { observer.sendMessageFailedWithReason(guid, reason); });
            }
            tellObservers([&](auto& observer) { observer.sendMessageFailWithGuid(guid, indexId); });
        });
    if (when == StoreWhen::Now) {
        commitHeldWrites();
    } else {
        settleHeldWrites();
    }
}

void WQSendMessageManager::udpSendMessageFailWithGuid(const QString& guid) {
    const ItemPtr item = findSendingListItemWithGuid(guid);
    if (!item) {
        commonSendLine_removeListItem(guid);
        return;
    }
    if (item->retryCount > kMaxSendRetries) {
        item->message->status = stored(RVMessageStatus::Failed);
        markFailed(guid, item->indexId, StoreWhen::WithLine, item->refusal);
        commonSendLine_removeListItem(guid);
        return;
    }
    item->retryCount += 1;
    m_isCommonMessageSending = false;
    commonSendLine_sendTopListItem();
}

void WQSendMessageManager::fileSendLine_insertListItem(const ItemPtr& item) {
    size_t length = 0;
    {
        std::lock_guard lock(m_uploadLock);
        m_uploadMessageList.push_back(item);
        length = m_uploadMessageList.size();
    }
    if (!m_isFileUploading || (length == 1 && !m_isPressFile)) {
        fileSendLine_sendTopListItem();
    }
}

bool WQSendMessageManager::isUploadHead(const ItemPtr& item) const {
    std::lock_guard lock(m_uploadLock);
    return !m_uploadMessageList.empty() && m_uploadMessageList.front() == item;
}

void WQSendMessageManager::fileSendLine_sendTopListItem() {
    ItemPtr head;
    {
        std::lock_guard lock(m_uploadLock);
        if (!m_uploadMessageList.empty()) {
            head = m_uploadMessageList.front();
        }
    }
    if (!head) {
        m_isFileUploading = false;
        m_uploadGuid.clear();
        m_uploadPercent = 0;
        return;
    }
    m_isFileUploading = true;
    m_uploadGuid = head->guid;
    m_uploadPercent = 0;
    if (!WQSendFilePreparer::needsPreparing(*head->message)) {
        fileSendLine_sendTopListItemWithPathExist(head);
        return;
    }
    m_isPressFile = true;
    QPointer<QObject> self(this);
    m_preparer->prepare(
        head->message,
        [this, self, head](bool prepared, bool madeCopy) {
            if (!self || !isUploadHead(head)) {
                return; // cancelled or emptied while the file was being made
            }
            m_isPressFile = false;
            if (madeCopy) {
                head->madeCopy = true;
                // Copy and upload each move the bar by their bytes: half of it each.
                head->copyShare = 0.5;
            }
            if (prepared) {
                fileSendLine_sendTopListItemWithPathExist(head);
            } else {
                fileSendMessageFail(head, head->guid);
            }
        },
        [this, self, head](double fraction) {
            if (self && isUploadHead(head)) {
                reportUploadProgress(head, fraction * 0.5);
            }
        });
}

void WQSendMessageManager::reportUploadProgress(const ItemPtr& item, double percent) {
    m_uploadGuid = item->guid;
    m_uploadPercent = std::min(percent, kMaxShownProgress);
    tellObservers([&](auto& observer) {
        observer.sendMessageUploadingFileProgress(m_uploadPercent, item->guid, item->indexId);
    });
}

void WQSendMessageManager::discardMadeCopy(const ItemPtr& item) {
    if (item && item->madeCopy) {
        item->madeCopy = false;
        WQDocumentCopy::discard(item->message->filepath());
    }
}

void WQSendMessageManager::fileSendLine_sendTopListItemWithPathExist(const ItemPtr& item) {
    const QString path = item->message->filepath();
    if (path.isEmpty()) {
        fileSendLine_uploadTopListItem(item);
        return;
    }
    // Asked on a worker, within the reader's stall bound: the file may lie on a mount (or a home)
    // that has stopped answering. The item stays the head meanwhile, so nothing overtakes it.
    QPointer<QObject> self(this);
    dispatch::globalAsync([this, self, item, path] {
        const BoundedFileRead::Failure failure = BoundedFileRead::status(path, true).failure;
        dispatch::mainAsync([this, self, item, failure] {
            if (!self || !isUploadHead(item)) {
                return; // cancelled or emptied while the file was asked
            }
            if (failure == BoundedFileRead::Failure::None) {
                fileSendLine_uploadTopListItem(item);
                return;
            }
            // A file removed after it was picked, or one that does not answer: fail it now
            // rather than send a message without it.
            logWarning(QStringLiteral("upload: file of %1 %2")
                           .arg(item->guid, failure == BoundedFileRead::Failure::NoAnswer
                                                ? QStringLiteral("does not answer")
                                                : QStringLiteral("is gone")));
            fileSendMessageFail(item, item->guid);
        });
    });
}

void WQSendMessageManager::fileSendLine_uploadTopListItem(const ItemPtr& item) {
    const QString path = item->message->filepath();
    QPointer<QObject> self(this);
    const QString guid = item->guid;
    // An input error is answered inside the call: its (empty) id must not overwrite the id of an
    // upload that the answer already started.
    auto answered = std::make_shared<bool>(false);
    const QString taskId = m_transport->uploadFile(
        path, RVSignedInUser::uid(),
        [this, self, item](double percent) {
            if (!self || !isUploadHead(item)) {
                return;
            }
            reportUploadProgress(item, item->copyShare + percent * (1 - item->copyShare));
        },
        [this, self, item, guid, answered](qint64 result, const QStringList& urls, const QString& reason) {
            *answered = true;
            if (!self || !isUploadHead(item)) {
                return;
            }
            m_uploadTaskId.clear();
            fileSendCallbackWithResult(result, guid, urls.value(0), reason);
        });
    if (!*answered) {
        m_uploadTaskId = taskId;
    }
}

WQSendMessageManager::ItemPtr WQSendMessageManager::findUploadListItemWithGuid(const QString& guid,
                                                                               qsizetype* position) const {
    std::lock_guard lock(m_uploadLock);
    const qsizetype index = indexOfGuid(m_uploadMessageList, guid);
    if (position) {
        *position = index;
    }
    return index >= 0 ? m_uploadMessageList[index] : nullptr;
}

void WQSendMessageManager::fileSendCallbackWithResult(qint64 result, const QString& guid,
                                                      const QString& fileUrl, const QString& reason) {
    const ItemPtr item = findUploadListItemWithGuid(guid);
    if (!item) {
        fileSendLine_removeListItem(guid);
        return;
    }
    if (result == kUploadDone && !fileUrl.isEmpty()) {
        item->message->fileurl = fileUrl;
        m_uploadPercent = kMaxShownProgress;
        m_uploadGuid = guid;
        tellObservers([&](auto& observer) {
            observer.sendMessageUploadingFileProgress(kMaxShownProgress, guid, item->indexId);
        });
        RVMessageDBHelper::updateMessageUrl(fileUrl, guid);
        fileSendLine_callbackWithGuid(guid, fileUrl, true);
        fileSendLine_removeListItem(guid);
        return;
    }
    if (result == kUploadRetry || result == kUploadRestart) {
        std::optional<double> pause;
        {
            std::lock_guard lock(m_uploadLock);
            if (item->retryCount <= kMaxUploadRetries) {
                pause = retry_pause::doubling(item->retryCount - 1, kMaxUploadRetryPause);
                item->retryCount += 1;
            }
        }
        if (pause) {
            dispatch::mainAfter(
                *pause,
                [this, item] {
                    if (isUploadHead(item)) {
                        fileSendLine_sendTopListItem();
                    }
                },
                this);
            return;
        }
    }
    if (result == kUploadDone) {
        logWarning(QStringLiteral("upload: %1 finished without a URL").arg(guid));
    }
    const bool gaveUp = result == kUploadRetry || result == kUploadRestart;
    const QString said = reason.isEmpty() && gaveUp ? QString::fromUtf8(kUploadGaveUpReason) : reason;
    if (!said.isEmpty()) {
        tellObservers([&](auto& observer) { observer.sendMessageFailedWithReason(guid, said); });
    }
    fileSendMessageFail(item, guid);
}

void WQSendMessageManager::fileSendLine_callbackWithGuid(const QString& guid, const QString& fileUrl,
                                                         bool isSuccess) {
    {
        std::lock_guard lock(m_commonSendLock);
        const qsizetype index = indexOfGuid(m_commonSendMessageList, guid);
        if (index < 0) {
            return;
        }
        const ItemPtr& item = m_commonSendMessageList[index];
        if (isSuccess) {
            item->message->fileurl = fileUrl;
            item->content = factoryContentForMessage(*item->message);
        } else {
            item->isFileSendFail = true;
        }
    }
    commonSendLine_sendTopListItem();
}

void WQSendMessageManager::fileSendLine_removeListItem(const QString& guid) {
    {
        std::lock_guard lock(m_uploadLock);
        const qsizetype index = indexOfGuid(m_uploadMessageList, guid);
        if (index >= 0) {
            m_uploadMessageList.erase(m_uploadMessageList.begin() + index);
        }
    }
    fileSendLine_sendTopListItem();
}

void WQSendMessageManager::fileSendMessageFail(const ItemPtr& item, const QString& guid) {
    discardMadeCopy(item);
    fileSendLine_callbackWithGuid(guid, {}, false);
    item->message->status = stored(RVMessageStatus::Failed);
    markFailed(guid, item->indexId, StoreWhen::Now);
    fileSendLine_removeListItem(guid);
}

void WQSendMessageManager::stopRunningUpload() {
    if (!m_uploadTaskId.isEmpty()) {
        m_transport->cancelUpload(m_uploadTaskId);
        m_uploadTaskId.clear();
    }
    m_preparer->cancel();
    m_isPressFile = false;
    dispatch::cancelAll(this);
}

void WQSendMessageManager::deleteSendMessageWithGuid(const QString& guid) {
    qsizetype uploadPosition = -1;
    const ItemPtr uploadItem = findUploadListItemWithGuid(guid, &uploadPosition);
    if (!uploadItem) {
        // Only a message waiting behind the head leaves; nobody is told.
        std::lock_guard lock(m_commonSendLock);
        const qsizetype index = indexOfGuid(m_commonSendMessageList, guid);
        if (index >= 1) {
            m_commonSendMessageList.erase(m_commonSendMessageList.begin() + index);
        }
        return;
    }
    if (uploadPosition == 0) {
        // The running upload is stopped too, so the message that the screen marks failed never
        // goes out behind its back; a copy made for it goes with it.
        stopRunningUpload();
        discardMadeCopy(uploadItem);
    }
    {
        std::lock_guard lock(m_uploadLock);
        m_uploadMessageList.erase(m_uploadMessageList.begin() + uploadPosition);
    }
    bool wasInSendLine = false;
    bool wasSendHead = false;
    {
        std::lock_guard lock(m_commonSendLock);
        const qsizetype index = indexOfGuid(m_commonSendMessageList, guid);
        if (index >= 0) {
            m_commonSendMessageList.erase(m_commonSendMessageList.begin() + index);
            wasInSendLine = true;
            wasSendHead = index == 0;
        }
    }
    if (wasInSendLine) {
        tellObservers([&](auto& observer) { observer.sendMessageFailWithGuid(guid, uploadItem->indexId); });
    }
    if (uploadPosition == 0) {
        fileSendLine_sendTopListItem();
    }
    if (wasSendHead) {
        // A head waiting for its upload has no request in flight.
        m_isCommonMessageSending = false;
        commonSendLine_sendTopListItem();
    }
}

void WQSendMessageManager::deleteAllSendMessage() {
    stopRunningUpload();
    {
        std::lock_guard lock(m_uploadLock);
        m_uploadMessageList.clear();
    }
    m_isFileUploading = false;
    {
        std::lock_guard lock(m_commonSendLock);
        m_commonSendMessageList.clear();
    }
    m_isCommonMessageSending = false;
    m_uploadGuid.clear();
    m_uploadPercent = 0;
}
