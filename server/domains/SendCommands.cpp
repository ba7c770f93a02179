#include "Domains.h"
#include "JsonValues.h"
#include "ServerText.h"

#include "CommandRegistry.h"
#include "LinkHub.h"
#include "ServerContext.h"

#include <QJsonArray>
#include <QJsonDocument>

// "customer.visitor.msg.send": a visitor's chat message to the customer service of its seller.
// The message is stored for both sides (the same msgid and time, each side its own version) and
// pushed to the customer service when it is online. A retried request (same pro_msg_id) is
// answered with the first answer, never stored twice.

namespace {

constexpr int kMaxGuidLength = 64;

// Ids are stored as numbers or as decimal text.

QString compact(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The customer-service uid of the user's seller; 0 when there is none.
qint64 customerServiceOf(const DataStore& store, qint64 uid) {
    const QJsonValue sellerId = store.user(uid).value(str("seller_id"));
    for (const auto& row : store.table(str("sellers"))) {
        const QJsonObject seller = row.toObject();
        if (seller.value(str("seller_id")) == sellerId) {
            return integer(seller.value(str("customer_service_uid")));
        }
    }
    return 0;
}

QJsonObject answerFor(const QJsonObject& stored) {
    const qint64 msgid = integer(stored.value(str("msgid")));
    return QJsonObject{{str("time"), integer(stored.value(str("time")))},
                       {str("msgid"), QString::number(msgid)},
                       {str("recordid"), QString::number(msgid)}};
}

Envelope sendMessage(const CommandRequest& request) {
    const QString guid = request.params.value(str("pro_msg_id")).toString();
    const QString contentText = request.params.value(str("content")).toString();
    const QJsonDocument content = QJsonDocument::fromJson(contentText.toUtf8());
    if (guid.isEmpty() || guid.size() > kMaxGuidLength || !content.isObject() ||
        !content.object().contains(str("type"))) {
        return Envelope::error(1, str("参数错误"));
    }
    DataStore& store = request.context.store;
    if (const auto earlier = store.sentPush(request.uid, guid)) {
        return Envelope::ok(answerFor(*earlier));
    }
    const qint64 peer = customerServiceOf(store, request.uid);
    if (peer <= 0 || peer == request.uid) {
        return Envelope::error(1, str("没有可以接收消息的客服"));
    }
    const QString compactContent = compact(content.object());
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
        request.context.link->push(peer, compact(delivered));
    }
    return Envelope::ok(answerFor(own));
}

} // namespace

void registerSendCommands(CommandRegistry& commands) {
    commands.add(str("customer.visitor.msg.send"), sendMessage);
}
