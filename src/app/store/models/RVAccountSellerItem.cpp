/*
 * Converts a seller between the server's JSON, the stored archive and the struct. One table drives
 * both ways of reading and the writing, so a text field added there is covered by fromJson(),
 * fromArchive() and archive() at once; the single bool is handled beside it.
 */
#include "RVAccountSellerItem.h"

#include "JsonReader.h"

namespace {

// property is the key inside archives already stored in account rows, so changing one makes that
// field come back null from old rows. jsonKey is not always its snake_case form: serviceLogo is
// sent as service_img.
struct SellerKey {
    const char* property;
    const char* jsonKey;
    QString RVAccountSellerItem::*member;
};

// The text fields with their property names (the archive's keys) and server keys.
const SellerKey kTextKeys[] = {
    {"sellerId", "seller_id", &RVAccountSellerItem::sellerId},
    {"sellerName", "seller_name", &RVAccountSellerItem::sellerName},
    {"overage", "overage", &RVAccountSellerItem::overage},
    {"loseMoneyRatio", "lose_money_ratio", &RVAccountSellerItem::loseMoneyRatio},
    {"keepMoneyRatio", "keep_money_ratio", &RVAccountSellerItem::keepMoneyRatio},
    {"keepRatio", "keep_ratio", &RVAccountSellerItem::keepRatio},
    {"loseRatio", "lose_ratio", &RVAccountSellerItem::loseRatio},
    {"brandId", "brand_id", &RVAccountSellerItem::brandId},
    {"brandName", "brand_name", &RVAccountSellerItem::brandName},
    {"brandLogo", "brand_logo", &RVAccountSellerItem::brandLogo},
    {"serviceName", "service_name", &RVAccountSellerItem::serviceName},
    {"servicePhone", "service_phone", &RVAccountSellerItem::servicePhone},
    {"serviceLogo", "service_img", &RVAccountSellerItem::serviceLogo},
    {"serviceUid", "service_id", &RVAccountSellerItem::serviceUid},
    {"serviceGid", "service_gid", &RVAccountSellerItem::serviceGid},
};

std::shared_ptr<RVAccountSellerItem> read(const QJsonObject& object, bool byProperty) {
    const JsonReader json(object);
    auto seller = std::make_shared<RVAccountSellerItem>();
    for (const auto& key : kTextKeys) {
        json.read(QLatin1String(byProperty ? key.property : key.jsonKey), (*seller).*key.member);
    }
    json.read(byProperty ? QStringLiteral("isOpenLumra") : QStringLiteral("is_lumra"), seller->isOpenLumra);
    return seller;
}

} // namespace

std::shared_ptr<RVAccountSellerItem> RVAccountSellerItem::fromJson(const QJsonObject& object) {
    return read(object, false);
}

std::shared_ptr<RVAccountSellerItem> RVAccountSellerItem::fromArchive(const QJsonObject& archive) {
    return read(archive, true);
}

QJsonObject RVAccountSellerItem::archive() const {
    QJsonObject object;
    for (const auto& key : kTextKeys) {
        const QString& value = this->*key.member;
        // Null text is left out and so comes back null from fromArchive(); text that is empty but
        // not null is written.
        if (!value.isNull()) {
            object.insert(QLatin1String(key.property), value);
        }
    }
    // Kept outside the table, whose member pointers take only QString.
    object.insert(QStringLiteral("isOpenLumra"), isOpenLumra);
    return object;
}
