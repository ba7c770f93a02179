#include "AccountJson.h"

#include "ServerContext.h"
#include "ServerText.h"

QJsonObject accountJson(ServerContext& context, qint64 uid, const QString& sessionId) {
    QJsonObject account;
    if (const auto* userInfo = context.commands.find(str("tamrino.Member.user.getUserInfo"))) {
        const Envelope answer = userInfo->handler(CommandRequest{uid, QJsonObject(), context});
        account = answer.data.toObject();
    }
    if (account.isEmpty()) {
        const QJsonObject user = context.store.user(uid);
        account = QJsonObject{{str("nickname"), user.value(str("nickname"))},
                              {str("phone"), user.value(str("phone"))},
                              {str("head_url"), user.value(str("avatar"))}};
    }
    account.insert(str("guid"), uid);
    account.insert(str("session_id"), sessionId);
    return account;
}
