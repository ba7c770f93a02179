#include "ChatParties.h"
#include "Domains.h"
#include "JsonValues.h"
#include "MessageContentBounds.h"
#include "MessageQuota.h"
#include "ServerText.h"
#include "StoredFiles.h"

#include "CommandRegistry.h"
#include "LinkHub.h"
#include "ServerContext.h"

#include <QJsonArray>
#include <QJsonDocument>

// "customer.visitor.msg.send": a user's chat message to the party of the conversation named by
// "srcid" (the party's uid), or to the customer service of its seller when "srcid" is absent.
// The message is stored for both sides under that conversation (the same msgid and time, each
// side its own version) and pushed to the party when it is online, once both copies are kept.
// A retried request (same pro_msg_id) is answered with the first answer, never stored twice. A
// message to a party the sender may not write to, or beyond the sender's quota, is refused and
// nothing is stored. So is a message whose file address is not one of this server's stored
// files: the party's client would fetch whatever it names.

namespace {

constexpr int kMaxGuidLength = 64;
constexpr const char* kForeignFileRefusal = "文件不在服务器上，无法发送";

QString compact(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QJsonObject answerFor(const QJsonObject& stored) {
    const qint64 msgid = integer(stored.value(str("msgid")));
    return QJsonObject{{str("time"), integer(stored.value(str("time")))},
                       {str("msgid"), QString::number(msgid)},
                       {str("recordid"), QString::number(msgid)}};
}

// The party named by "srcid": nullopt when it is sent but is no uid.
std::optional<qint64> partyOf(const CommandRequest& request) {
    const QJsonValue srcid = request.params.value(str("srcid"));
    if (srcid.isUndefined()) {
        return chat_parties::customerServiceOf(request.context.store, request.uid);
    }
    bool ok = false;
    const qint64 party = srcid.isDouble() ? srcid.toInteger() : srcid.toString().trimmed().toLongLong(&ok);
    return srcid.isDouble() || ok ? std::optional<qint64>(party) : std::nullopt;
}

Envelope sendMessage(const MessageQuota& quota, const CommandRequest& request) {
    const QString guid = request.params.value(str("pro_msg_id")).toString();
    const QString contentText = request.params.value(str("content")).toString();
    if (guid.isEmpty() || guid.size() > kMaxGuidLength) {
        return Envelope::error(1, str("参数错误"));
    }
    DataStore& store = request.context.store;
    if (const auto earlier = store.sentPush(request.uid, guid)) {
        return Envelope::ok(answerFor(*earlier));
    }
    const QJsonDocument content = QJsonDocument::fromJson(contentText.toUtf8());
    const std::optional<qint64> party = partyOf(request);
    if (!content.isObject() || !content.object().contains(str("type")) || !party) {
        return Envelope::error(1, str("参数错误"));
    }
    if (const QString refusal = message_content_bounds::refusal(content.object()); !refusal.isEmpty()) {
        return Envelope::error(1, refusal);
    }
    if (const QJsonValue url = content.object().value(str("url"));
        !url.isUndefined() &&
        StoredFiles::nameAtOwnAddress(request.context.filesDir, request.context.baseUrl, url.toString())
            .isEmpty()) {
        return Envelope::error(1, str(kForeignFileRefusal));
    }
    const qint64 peer = *party;
    if (!request.params.contains(str("srcid")) && (peer <= 0 || peer == request.uid)) {
        return Envelope::error(1, str("没有可以接收消息的客服"));
    }
    if (!chat_parties::mayWrite(store, request.uid, peer)) {
        return Envelope::error(1, str("对方不是您的联系人，无法发送消息"));
    }
    const QString compactContent = compact(content.object());
    const qint64 bytes = compactContent.toUtf8().size();
    if (!quota.allows(store, request.uid, bytes)) {
        return Envelope::error(1, str(MessageQuota::kRefusal));
    }
    const QJsonObject own = store.addPush(request.uid, QJsonObject{{str("code"), 5},
                                                                   {str("gid"), peer},
                                                                   {str("guid"), request.uid},
                                                                   {str("promsgid"), guid},
                                                                   {str("read_state"), 0},
                                                                   {str("state"), 1},
                                                                   {str("content"), compactContent}});
    const QJsonObject delivered = store.addPush(peer, QJsonObject{{str("code"), 5},
                                                                  {str("gid"), request.uid},
                                                                  {str("guid"), request.uid},
                                                                  {str("promsgid"), guid},
                                                                  {str("msgid"), own.value(str("msgid"))},
                                                                  {str("time"), own.value(str("time"))},
                                                                  {str("read_state"), 0},
                                                                  {str("state"), 0},
                                                                  {str("content"), compactContent}});
    if (request.context.link) {
        request.context.link->pushWhenKept(peer, compact(delivered));
    }
    return Envelope::ok(answerFor(own));
}

} // namespace

void registerSendCommands(CommandRegistry& commands, qint64 quotaBytes) {
    commands.add(str("customer.visitor.msg.send"),
                 [quota = MessageQuota(quotaBytes)](const CommandRequest& request) {
                     return sendMessage(quota, request);
                 });
}
