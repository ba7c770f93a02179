/*
 * Builds an account from the server's user info and maps its members to database columns.
 * fromJson() reads server keys into a fresh record; binding() lists, for each stored field, the
 * column and the member it is taken from and put back into. The two use different names, guid
 * against uid for example, so neither list can be derived from the other. The seller is the one
 * nested part: its own class converts both forms, and it takes up a single blob column.
 */
#include "RVAccount.h"

#include "JsonReader.h"

#include <QJsonDocument>

std::shared_ptr<RVAccount> RVAccount::fromJson(const QVariant& input) {
    const auto object = JsonReader::objectFrom(input);
    if (!object) {
        return nullptr;
    }
    // Every read leaves its member at the default when the key is missing or unreadable, so a
    // partial object still gives an account. One without a usable guid has uid 0, so callers have
    // to check uid as well as null.
    const JsonReader json(*object);
    auto account = std::make_shared<RVAccount>();
    json.read(QStringLiteral("guid"), account->uid);
    json.read(QStringLiteral("invitee_guid"), account->inviteUid);
    json.read(QStringLiteral("session_id"), account->sessionId);
    json.read(QStringLiteral("user_type"), account->accountType);
    json.read(QStringLiteral("nickname"), account->nickname);
    json.read(QStringLiteral("phone"), account->phone);
    json.read(QStringLiteral("head_url"), account->avatarUrl);
    // Anything but an object, JSON null included, leaves sellerInfo null.
    const QJsonValue seller = json.value(QStringLiteral("seller_info"));
    if (seller.isObject()) {
        account->sellerInfo = RVAccountSellerItem::fromJson(seller.toObject());
    }
    json.read(QStringLiteral("spread_state"), account->spreadState);
    json.read(QStringLiteral("state"), account->accountStatus);
    json.read(QStringLiteral("collection_type"), account->collectionType);
    json.read(QStringLiteral("collection_account"), account->collectionAccount);
    json.read(QStringLiteral("real_name"), account->realName);
    json.read(QStringLiteral("reg_time"), account->registerTime);
    // The dotted keys go into the nested "statistics" object; without it these texts stay null.
    // Amounts sent as numbers become text, 12 as "12" and 12.5 as "12.5".
    json.read(QStringLiteral("statistics.amount"), account->amount);
    json.read(QStringLiteral("statistics.total_amount"), account->totalAmount);
    json.read(QStringLiteral("statistics.amount_arrive"), account->amountArrive);
    json.read(QStringLiteral("statistics.amount_not_arrive"), account->amountNotArrive);
    json.read(QStringLiteral("statistics.amount_not_settle"), account->amountNotSettle);
    json.read(QStringLiteral("statistics.amount_not_give"), account->amountNotGive);
    json.read(QStringLiteral("statistics.amount_withdraw"), account->amountWithdraw);
    json.read(QStringLiteral("statistics.total_order"), account->totalOrder);
    json.read(QStringLiteral("statistics.total_order_person"), account->totalOrderPerson);
    json.read(QStringLiteral("statistics.total_share"), account->totalShare);
    json.read(QStringLiteral("statistics.total_browse"), account->totalBrowse);
    json.read(QStringLiteral("statistics.last_open_time"), account->lastOpenTime);
    json.read(QStringLiteral("statistics.last_share_time"), account->lastShareTime);
    json.read(QStringLiteral("statistics.spread_peopel_total"), account->spreadPeopelTotal);
    json.read(QStringLiteral("statistics.spread_peopel_effective"), account->spreadPeopelEffective);
    return account;
}

const orm::Binding<RVAccount>& RVAccount::binding() {
    using T = RVAccount;
    // Built on the first call and kept until the program ends, so the returned reference may be
    // held. uid alone is the key.
    static const orm::Binding<T> instance(
        {
            orm::field("uid", &T::uid),
            orm::field("inviteUid", &T::inviteUid),
            orm::field("sessionId", &T::sessionId),
            orm::field("nickname", &T::nickname),
            orm::field("phone", &T::phone),
            orm::field("avatarUrl", &T::avatarUrl),
            orm::field("accountType", &T::accountType),
            orm::Field<T>{
                {QStringLiteral("sellerInfo"), orm::ColumnType::Blob},
                [](const T& record) -> orm::SqlValue {
                    // A missing seller is stored as the empty alternative, which keeps it apart
                    // from a seller whose fields are all blank; that one is stored as an object.
                    if (!record.sellerInfo) {
                        return std::monostate{};
                    }
                    return QJsonDocument(record.sellerInfo->archive()).toJson(QJsonDocument::Compact);
                },
                [](T& record, const orm::SqlValue& value) {
                    // A value that is not bytes, or bytes that do not parse to an object, gives a
                    // null seller. The bytes were written by archive(), so they have to go back
                    // through fromArchive(): fromJson() would look for seller_id where sellerId is
                    // stored.
                    const auto* blob = std::get_if<QByteArray>(&value);
                    const QJsonDocument archive = blob ? QJsonDocument::fromJson(*blob) : QJsonDocument();
                    record.sellerInfo =
                        archive.isObject() ? RVAccountSellerItem::fromArchive(archive.object()) : nullptr;
                }},
            orm::field("spreadState", &T::spreadState),
            orm::field("accountStatus", &T::accountStatus),
            orm::field("collectionType", &T::collectionType),
            orm::field("collectionAccount", &T::collectionAccount),
            orm::field("realName", &T::realName),
            orm::field("registerTime", &T::registerTime),
            orm::field("amount", &T::amount),
            orm::field("totalAmount", &T::totalAmount),
            orm::field("amountArrive", &T::amountArrive),
            orm::field("amountNotArrive", &T::amountNotArrive),
            orm::field("amountNotSettle", &T::amountNotSettle),
            orm::field("amountNotGive", &T::amountNotGive),
            orm::field("amountWithdraw", &T::amountWithdraw),
            orm::field("totalOrder", &T::totalOrder),
            orm::field("totalOrderPerson", &T::totalOrderPerson),
            orm::field("totalShare", &T::totalShare),
            orm::field("totalBrowse", &T::totalBrowse),
            orm::field("lastOpenTime", &T::lastOpenTime),
            orm::field("lastShareTime", &T::lastShareTime),
            orm::field("spreadPeopelTotal", &T::spreadPeopelTotal),
            orm::field("spreadPeopelEffective", &T::spreadPeopelEffective),
            orm::field("loginTime", &T::loginTime),
            orm::field("isLogin", &T::isLogin),
        },
        {QStringLiteral("uid")});
    return instance;
}
