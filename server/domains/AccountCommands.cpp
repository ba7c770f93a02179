#include "Domains.h"

#include "CommandRegistry.h"
#include "ServerContext.h"
#include "ServerText.h"

#include <QJsonArray>

namespace {

qint64 integer(const QJsonValue& value) {
    return value.isString() ? value.toString().toLongLong() : value.toInteger();
}

QJsonObject sellerOf(const ServerContext& context, qint64 sellerId) {
    for (const QJsonValue& row : context.store.table(str("sellers"))) {
        if (integer(row[str("seller_id")]) == sellerId) {
            return row.toObject();
        }
    }
    return {};
}

// The seller block of the user info: the seller and its customer-service contact, whose
// conversation id is the contact's uid.
QJsonObject sellerInfo(const ServerContext& context, const QJsonObject& user) {
    const QJsonObject seller = sellerOf(context, integer(user[str("seller_id")]));
    if (seller.isEmpty()) {
        return {};
    }
    const qint64 serviceUid = integer(seller[str("customer_service_uid")]);
    const QJsonObject service = context.store.user(serviceUid);
    return QJsonObject{
        {str("seller_id"), QString::number(integer(seller[str("seller_id")]))},
        {str("seller_name"), seller[str("name")].toString()},
        {str("brand_name"), seller[str("name")].toString()},
        {str("service_id"), QString::number(serviceUid)},
        {str("service_gid"), QString::number(serviceUid)},
        {str("service_name"), service[str("nickname")].toString()},
        {str("service_phone"), service[str("phone")].toString()},
        {str("service_img"), service[str("avatar")].toString()},
        {str("is_lumra"), 0},
    };
}

QJsonObject statistics() {
    QJsonObject figures;
    for (const char* key : {"amount", "total_amount", "amount_arrive", "amount_not_arrive",
                            "amount_not_settle", "amount_not_give", "amount_withdraw"}) {
        figures.insert(str(key), str("0.00"));
    }
    for (const char* key : {"total_order", "total_order_person", "total_share", "total_browse",
                            "spread_peopel_total", "spread_peopel_effective"}) {
        figures.insert(str(key), str("0"));
    }
    return figures;
}

Envelope userInfo(const CommandRequest& request) {
    const QJsonObject user = request.context.store.user(request.uid);
    if (user.isEmpty()) {
        return Envelope::error(1, QStringLiteral("用户不存在"));
    }
    return Envelope::ok(QJsonObject{
        {str("guid"), request.uid},
        {str("invitee_guid"), integer(user[str("invitee_guid")])},
        {str("user_type"), user.contains(str("user_type")) ? integer(user[str("user_type")]) : 1},
        {str("nickname"), user[str("nickname")].toString()},
        {str("phone"), user[str("phone")].toString()},
        {str("head_url"), user[str("avatar")].toString()},
        {str("state"), 1},
        {str("spread_state"), 0},
        {str("seller_info"), sellerInfo(request.context, user)},
        {str("statistics"), statistics()},
    });
}

// The invite code is the inviter's uid: a known user other than the caller, set once.
Envelope setInvitee(const CommandRequest& request) {
    const QString code = request.params.value(str("id_no")).toString().trimmed();
    bool numeric = false;
    const qint64 inviter = code.toLongLong(&numeric);
    if (!numeric || inviter <= 0 || inviter == request.uid || request.context.store.user(inviter).isEmpty()) {
        return Envelope::error(1, QStringLiteral("邀请码无效"));
    }
    QJsonArray users = request.context.store.table(str("users"));
    for (int i = 0; i < users.size(); ++i) {
        QJsonObject row = users[i].toObject();
        if (integer(row[str("uid")]) != request.uid) {
            continue;
        }
        if (integer(row[str("invitee_guid")]) > 0) {
            return Envelope::error(1, QStringLiteral("已设置过邀请人"));
        }
        row.insert(str("invitee_guid"), inviter);
        users[i] = row;
        request.context.store.setTable(str("users"), users);
        return Envelope::ok(QJsonObject{{str("invitee_guid"), inviter}}, QStringLiteral("设置成功"));
    }
    return Envelope::error(1, QStringLiteral("用户不存在"));
}

} // namespace

void registerAccountCommands(CommandRegistry& commands) {
    commands.add(str("tamrino.Member.user.getUserInfo"), userInfo);
    commands.add(str("tamrino.Member.user.setUserInvitee"), setInvitee);
}
