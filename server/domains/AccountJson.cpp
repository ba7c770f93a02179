/*
 * Builds the account record by joining a user's row with its seller, the seller's service contact
 * and its earnings row. The three-argument accountJson builds on the other one and adds the
 * session. Nothing is written to the store. Missing seller or earnings rows do not fail the
 * record: the seller block is then empty and the figures keep their zeros.
 */
#include "AccountJson.h"
#include "JsonValues.h"

#include "ServerContext.h"
#include "ServerText.h"

#include <QJsonArray>

namespace {

// Scans the table in order and takes the first row with that id; an empty object stands for no
// match.
QJsonObject sellerOf(const ServerContext& context, qint64 sellerId) {
    for (const QJsonValue& row : context.store.table(str("sellers"))) {
        if (integer(row[str("seller_id")]) == sellerId) {
            return row.toObject();
        }
    }
    return {};
}

// The seller and its customer-service contact, whose conversation id is the contact's uid.
QJsonObject sellerInfo(const ServerContext& context, const QJsonObject& user) {
    const QJsonObject seller = sellerOf(context, integer(user[str("seller_id")]));
    if (seller.isEmpty()) {
        return {};
    }
    const qint64 serviceUid = integer(seller[str("customer_service_uid")]);
    // A contact uid that matches no user gives an empty object here, so the service name, phone
    // and image become empty strings while the ids are still filled in.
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

QJsonObject earningsOf(const ServerContext& context, qint64 uid) {
    for (const QJsonValue& row : context.store.table(str("earnings"))) {
        if (integer(row[str("uid")]) == uid) {
            return row.toObject();
        }
    }
    return {};
}

// The user's figures from the earnings table; a user without a row has zeros.
QJsonObject statistics(const QJsonObject& earnings) {
    QJsonObject figures;
    // The defaults also serve as the list of keys allowed out: amounts start as "0.00" and counts
    // as "0".
    for (const char* key : {"amount", "total_amount", "amount_arrive", "amount_not_arrive",
                            "amount_not_settle", "amount_not_give", "amount_withdraw"}) {
        figures.insert(str(key), str("0.00"));
    }
    for (const char* key : {"total_order", "total_order_person", "total_share", "total_browse",
                            "spread_peopel_total", "spread_peopel_effective"}) {
        figures.insert(str(key), str("0"));
    }
    for (auto it = earnings.begin(); it != earnings.end(); ++it) {
        // Keeps the row's other columns, such as uid and real_name, out of the figures. Values
        // must be JSON strings, since toString() turns a JSON number into an empty string.
        if (figures.contains(it.key())) {
            figures.insert(it.key(), it.value().toString());
        }
    }
    return figures;
}

} // namespace

QJsonObject accountJson(const ServerContext& context, qint64 uid) {
    const QJsonObject user = context.store.user(uid);
    if (user.isEmpty()) {
        return {};
    }
    const QJsonObject earnings = earningsOf(context, uid);
    // The fallback user_type of 1 applies only when the key is absent; a stored 0 stays 0. The
    // account's guid is a number, while the seller and service ids go out as strings.
    return QJsonObject{
        {str("guid"), uid},
        {str("invitee_guid"), integer(user[str("invitee_guid")])},
        {str("user_type"), user.contains(str("user_type")) ? integer(user[str("user_type")]) : 1},
        {str("nickname"), user[str("nickname")].toString()},
        {str("phone"), user[str("phone")].toString()},
        {str("head_url"), user[str("avatar")].toString()},
        {str("reg_time"), QString::number(integer(user[str("reg_time")]))},
        {str("state"), 1},
        {str("spread_state"), 0},
        {str("seller_info"), sellerInfo(context, user)},
        {str("collection_type"), integer(earnings[str("collection_type")])},
        {str("collection_account"), earnings[str("collection_account")].toString()},
        {str("real_name"), earnings[str("real_name")].toString()},
        {str("statistics"), statistics(earnings)},
    };
}

QJsonObject accountJson(const ServerContext& context, qint64 uid, const QString& sessionId) {
    QJsonObject account = accountJson(context, uid);
    // For an unknown uid the base record is empty, so this insert is what still gives the reply
    // its guid. The result is therefore never empty and cannot be used to test whether the user
    // exists.
    account.insert(str("guid"), uid);
    account.insert(str("session_id"), sessionId);
    return account;
}
